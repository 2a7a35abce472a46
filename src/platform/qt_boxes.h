#pragma once

#include <QString>
#include <memory>

#include "platform/dialogs.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace platform {

// The Qt message box that Dialogs::message shows for request: application
// modal, with its caption, text, icon and standard buttons. Not shown yet.
std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* owner, const MessageRequest& request);

// The Qt folder browser that Dialogs::browseFolder shows: folders only, opening
// in startFolder. Not shown yet.
std::unique_ptr<QFileDialog> CreateFolderBrowser(QWidget* owner, const QString& title,
                                                 const QString& startFolder);

// Where the folder browser opens: the folder being browsed (the last one given
// to SetBrowsedFolder) while it can still be entered, else the home folder.
QString FolderBrowserStart();

// Records the folder being browsed, an empty text for none. UI thread only.
void SetBrowsedFolder(const QString& folder);

}  // namespace platform
