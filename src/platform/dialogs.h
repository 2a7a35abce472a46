#pragma once

#include <QString>
#include <memory>

#include "platform/replaceable.h"

class QWidget;

namespace platform {

// Buttons and icons of a message box, as the windows of this program ask for them.
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageIcon { None, Exclamation };
// What the user answered; Closed means the box was dismissed without a button.
enum class MessageAnswer { Ok, Cancel, Yes, No, Closed };

inline const QString kDefaultCaption = QStringLiteral("信息：");

struct MessageRequest {
    QString text;
    QString caption = kDefaultCaption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

// The program's message boxes and folder browser. Every window goes through the
// installed implementation, so tests can answer them without a real dialog.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Shows an application-modal message box and returns the user's answer.
    virtual MessageAnswer message(QWidget* owner, const MessageRequest& request) = 0;
    // Shows the folder browser. Returns the chosen folder as a full path without a
    // trailing "/" (the root stays "/"), or an empty text when cancelled.
    virtual QString browseFolder(QWidget* owner, const QString& title) = 0;
};

// The installed implementation; the real Qt dialogs unless a test replaced them.
Dialogs& dialogs();
Replaceable<Dialogs>& dialogsSlot();

struct ScopedDialogs : Scoped<Dialogs> {
    explicit ScopedDialogs(Dialogs& replacement) : Scoped(dialogsSlot(), replacement) {}
};

// Shorthand for dialogs().message(...).
MessageAnswer ShowMessage(QWidget* owner, const QString& text,
                          const QString& caption = kDefaultCaption,
                          MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::None);

}  // namespace platform
