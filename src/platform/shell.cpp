#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {
namespace {

std::function<void(const QString&)>& OpenHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace

void OpenWithDefaultApp(const QString& path) {
    if (OpenHook()) {
        OpenHook()(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

ScopedOpenHook::ScopedOpenHook(std::function<void(const QString&)> hook)
    : previous_(std::move(OpenHook())) {
    OpenHook() = std::move(hook);
}

ScopedOpenHook::~ScopedOpenHook() {
    OpenHook() = std::move(previous_);
}

}  // namespace platform
