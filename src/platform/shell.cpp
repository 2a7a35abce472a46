/*
 * Opens paths through the desktop's services, by way of a replaceable slot.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {
namespace {

class DesktopShell final : public Shell {
  public:
    void open(const QString& path) override {
        // fromLocalFile keeps characters such as "#" part of the path instead of URL syntax.
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

}  // namespace

Replaceable<Shell>& shellSlot() {
    static DesktopShell real;
    static Replaceable<Shell> slot(real);
    return slot;
}

void OpenWithDefaultApp(const QString& path) {
    shellSlot().get().open(path);
}

}  // namespace platform
