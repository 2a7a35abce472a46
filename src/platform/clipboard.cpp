/*
 * Puts text on the desktop clipboard through Qt, behind a slot whose implementation can be
 * replaced.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {
namespace {

class QtClipboard final : public Clipboard {
  public:
    // Needs a living QGuiApplication, which owns the clipboard object.
    void setText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
};

}  // namespace

Replaceable<Clipboard>& clipboardSlot() {
    static QtClipboard real;
    static Replaceable<Clipboard> slot(real);
    return slot;
}

}  // namespace platform
