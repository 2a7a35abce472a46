#pragma once

#include <QString>
#include <memory>

#include "platform/dialogs.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace platform {

// What a window manager's title bar takes besides the caption: the window's
// icon and its buttons (minimise, maximise, close) with their margins, in pixels.
inline constexpr int kTitleBarAllowance = 120;

// The narrowest a message box with this caption is: the caption's width in the
// bold application font plus kTitleBarAllowance, so that the title bar shows the
// caption whole.
int MessageBoxMinimumWidth(const QString& caption);

// The Qt message box that Dialogs::message shows for request: application
// modal, with its caption, text, icon and standard buttons, and at least
// MessageBoxMinimumWidth(caption) wide. Not shown yet.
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
