#include "platform/qt_boxes.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "core/qt_text.h"
#include "platform/file_system.h"

namespace platform {
namespace {

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::Ok:
            // Leaves the switch for the return below, which also gives a value outside the
            // enumeration an OK button.
            break;
    }
    return QMessageBox::Ok;
}

// Returns a reference to the one stored text, so SetBrowsedFolder can assign through it.
QString& browsedFolder() {
    static QString folder;
    return folder;
}

}  // namespace

int MessageBoxMinimumWidth(const QString& caption) {
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    return QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarAllowance;
}

std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* owner, const MessageRequest& request) {
    auto box = std::make_unique<QMessageBox>(owner);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(request.caption);
    box->setText(request.text);
    box->setIcon(request.icon == MessageIcon::Exclamation ? QMessageBox::Warning
                                                          : QMessageBox::NoIcon);
    box->setStandardButtons(ButtonsOf(request.buttons));
    // A message box sizes itself to its text; a short text under a longer caption would leave
    // the window manager too narrow a title bar, which cuts the caption ("目… 在"). A spacer as
    // wide as the caption needs holds the box open (the box ignores a minimum width).
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(MessageBoxMinimumWidth(request.caption), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

std::unique_ptr<QFileDialog> CreateFolderBrowser(QWidget* owner, const QString& title,
                                                 const QString& startFolder) {
    auto browser = std::make_unique<QFileDialog>(owner, title, startFolder);
    browser->setFileMode(QFileDialog::Directory);
    // Qt honours this option only in Directory mode, set just above.
    browser->setOption(QFileDialog::ShowDirsOnly, true);
    return browser;
}

QString FolderBrowserStart() {
    const QString& folder = browsedFolder();
    // Checked at each call, since the folder may have vanished meanwhile; an empty text fails the
    // check too.
    if (CanEnterDirectory(folder)) return folder;
    return core::WithoutTrailingSlash(QDir::homePath());
}

void SetBrowsedFolder(const QString& folder) {
    browsedFolder() = folder;
}

}  // namespace platform
