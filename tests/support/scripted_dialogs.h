#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "platform/dialogs.h"
#include "platform/qt_boxes.h"

namespace platform {

// Test double for Dialogs: records every box and browser shown, and answers from
// queues. An empty queue answers Closed (message) or an empty text (browser), as
// if the user had dismissed the dialog. An optional hook runs while a box is
// "open", so a test can look at the program's state at that moment.
class ScriptedDialogs final : public Dialogs {
  public:
    std::vector<MessageRequest> shownMessages;
    QStringList browserTitles;
    QStringList browserStartFolders;  // where the real browser would have opened
    std::deque<MessageAnswer> messageAnswers;
    std::deque<QString> folderAnswers;
    std::function<void(const MessageRequest&)> onMessage;

    MessageAnswer message(QWidget*, const MessageRequest& request) override {
        shownMessages.push_back(request);
        if (onMessage) onMessage(request);
        if (messageAnswers.empty()) return MessageAnswer::Closed;
        const MessageAnswer answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }

    QString browseFolder(QWidget*, const QString& title) override {
        browserTitles.push_back(title);
        browserStartFolders.push_back(FolderBrowserStart());
        if (folderAnswers.empty()) return QString();
        QString answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }
};

}  // namespace platform
