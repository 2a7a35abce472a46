/*
 * Shows message boxes and the folder browser with Qt and reduces their outcome to a MessageAnswer
 * or a path. ShowMessage goes through dialogs(), which asks the slot on each call, so an installed
 * replacement answers in place of the Qt windows.
 */
#include "platform/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "core/qt_text.h"
#include "platform/qt_boxes.h"

namespace platform {
namespace {

class QtDialogs final : public Dialogs {
  public:
    MessageAnswer message(QWidget* owner, const MessageRequest& request) override {
        const auto box = CreateMessageBox(owner, request);
        switch (box->exec()) {
            case QMessageBox::Ok:
                return MessageAnswer::Ok;
            case QMessageBox::Cancel:
                return MessageAnswer::Cancel;
            case QMessageBox::Yes:
                return MessageAnswer::Yes;
            case QMessageBox::No:
                return MessageAnswer::No;
            // Any other result of exec() counts as dismissed, so a caller that tests for Ok takes
            // it as a refusal.
            default:
                return MessageAnswer::Closed;
        }
    }

    QString browseFolder(QWidget* owner, const QString& title) override {
        const auto browser = CreateFolderBrowser(owner, title, FolderBrowserStart());
        if (browser->exec() != QDialog::Accepted) return QString();
        const QStringList chosen = browser->selectedFiles();
        // first() must not be called on an empty list; an empty selection is therefore returned
        // like a cancel.
        return chosen.isEmpty() ? QString() : core::WithoutTrailingSlash(chosen.first());
    }
};

}  // namespace

Replaceable<Dialogs>& dialogsSlot() {
    // Both statics are built on the first call, real before slot, and so destroyed in the reverse
    // order.
    static QtDialogs real;
    static Replaceable<Dialogs> slot(real);
    return slot;
}

Dialogs& dialogs() {
    return dialogsSlot().get();
}

MessageAnswer ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                          MessageButtons buttons, MessageIcon icon) {
    return dialogs().message(owner, MessageRequest{text, caption, buttons, icon});
}

}  // namespace platform
