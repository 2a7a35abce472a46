#include "platform/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "core/qt_text.h"
#include "platform/file_system.h"

namespace platform {
namespace {

class QtDialogs final : public Dialogs {
  public:
    MessageAnswer message(QWidget* owner, const MessageRequest& request) override {
        QMessageBox box(owner);
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowTitle(request.caption);
        box.setText(request.text);
        box.setIcon(request.icon == MessageIcon::Exclamation ? QMessageBox::Warning
                                                             : QMessageBox::NoIcon);
        switch (request.buttons) {
            case MessageButtons::Ok:
                box.setStandardButtons(QMessageBox::Ok);
                break;
            case MessageButtons::OkCancel:
                box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
                break;
            case MessageButtons::YesNo:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
                break;
        }
        switch (box.exec()) {
            case QMessageBox::Ok:
                return MessageAnswer::Ok;
            case QMessageBox::Cancel:
                return MessageAnswer::Cancel;
            case QMessageBox::Yes:
                return MessageAnswer::Yes;
            case QMessageBox::No:
                return MessageAnswer::No;
            default:
                return MessageAnswer::Closed;
        }
    }

    QString browseFolder(QWidget* owner, const QString& title) override {
        const QString chosen = QFileDialog::getExistingDirectory(owner, title);
        return chosen.isEmpty() ? QString() : core::WithoutTrailingSlash(chosen);
    }
};

QtDialogs& realDialogs() {
    static QtDialogs instance;
    return instance;
}

Dialogs* installed = nullptr;

}  // namespace

Dialogs& dialogs() {
    return installed != nullptr ? *installed : realDialogs();
}

ScopedDialogs::ScopedDialogs(Dialogs& replacement) : previous_(installed) {
    installed = &replacement;
}

ScopedDialogs::~ScopedDialogs() {
    installed = previous_;
}

MessageAnswer ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                          MessageButtons buttons, MessageIcon icon) {
    return dialogs().message(owner, MessageRequest{text, caption, buttons, icon});
}

}  // namespace platform
