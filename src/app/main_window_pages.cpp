// Opening a folder, loading and turning pages, and the page hot keys.
#include <QApplication>
#include <QKeyEvent>
#include <array>

#include "app/main_window.h"
#include "app/window_page_view.h"
#include "browser/folder_listing.h"
#include "browser/page_layout.h"
#include "browser/page_loader.h"
#include "core/qt_text.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "platform/qt_boxes.h"
#include "ui_main_window.h"

void MainWindow::chooseFolder() {
    const QString folder =
        platform::dialogs().browseFolder(this, QStringLiteral("选择图片所在的文件夹"));
    ui_->folderEdit->setText(folder);
    // An empty answer from the dialog clears the box and opens nothing; the loaded folder stays.
    if (!ui_->folderEdit->text().isEmpty()) OpenFolder();
}

void MainWindow::OpenFolder() {
    if (state_.busyCounter.load() != 0) {
        platform::ShowMessage(this, QStringLiteral("程序正忙，请稍后执行此操作！"));
        return;
    }
    // The text as typed, untrimmed; a leading "~" is the home folder.
    const QString typed = core::ExpandHome(ui_->folderEdit->text(), platform::HomeFolder());
    if (!platform::CanEnterDirectory(typed)) {
        platform::ShowMessage(this, QStringLiteral("目录不存在！"), QStringLiteral("目录不存在"),
                              platform::MessageButtons::Ok, platform::MessageIcon::Exclamation);
        return;
    }
    state_.currentFolder = core::WithoutTrailingSlash(typed);
    platform::SetBrowsedFolder(state_.currentFolder);
    state_.folderFiles = ListFolderImages(state_.currentFolder, ListAll, {});
    state_.pageCount =
        static_cast<int>((state_.folderFiles.size() + browser::kPageSize - 1) / browser::kPageSize);
    clearChosenList();
    state_.currentPage = 0;
    state_.pageStart = 0;
    state_.loadedPage = 0;
    startPageLoad();
}

void MainWindow::TurnPage(PageDirection direction) {
    // Happens before the busy test, so the preview goes away even when the page cannot turn.
    ui_->previewBox->hide();
    if (state_.busyCounter.load() != 0) return;
    // Keeps currentPage between 0 and pageCount - 1. With 3 pages, Down on page 2 changes nothing;
    // with 0 pages, 0 < -1 fails and the page stays 0.
    if (direction == PageDirection::Up && state_.currentPage > 0) {
        --state_.currentPage;
    } else if (direction == PageDirection::Down && state_.currentPage < state_.pageCount - 1) {
        ++state_.currentPage;
    }
    // At either end the page did not move, and loading it again is skipped.
    if (state_.currentPage == state_.loadedPage) return;
    state_.loadedPage = state_.currentPage;
    state_.pageStart = state_.currentPage * browser::kPageSize;
    startPageLoad();
}

// Starts the loader thread for state_.currentPage. Runs only while no load runs;
// the previous loader has set busyCounter to 0 and has ended or is ending, so
// releasing its handle does not wait for anything.
void MainWindow::startPageLoad() {
    // Set here on the UI thread, before the loader exists, so that no second request can slip in
    // between the start of the thread and its first step.
    state_.busyCounter = 1;
    if (state_.loaderThread.joinable()) state_.loaderThread.join();
    if (!pageView_) pageView_ = std::make_unique<WindowPageView>(*this);
    try {
        state_.loaderThread = std::thread([this] { LoadPage(state_, *pageView_); });
    } catch (const std::system_error&) {
        state_.busyCounter = 0;  // no loader: the page stays as it was
    }
}

void MainWindow::fillPage(std::vector<QImage> images, QStringList names) {
    {
        // A rename made since the loader read the page's names shows here.
        std::lock_guard guard(state_.folderFilesLock);
        names = state_.folderFiles.mid(state_.pageStart, names.size());
    }
    programSetsChecks_ = true;
    for (qsizetype j = 0; j < names.size(); ++j) {
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(images[j])), names[j]);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setToolTip(names[j]);  // the whole name; the cell shows it elided
        item->setCheckState(chosen_.Contains(names[j]) ? Qt::Checked : Qt::Unchecked);
        ui_->thumbList->addItem(item);
    }
    programSetsChecks_ = false;
    state_.thumbImageList = std::move(images);
}

void MainWindow::finishLoad() {
    ui_->pageUpButton->setEnabled(true);
    ui_->pageDownButton->setEnabled(true);
    ui_->openFolderButton->setEnabled(true);
    ui_->pageLabel->setFocus();
}

namespace {

// The order is shared with hotKeyIds: OnHotKey takes slots 0 and 2 as Up and slots 1 and 3 as
// Down, so moving a key here changes what it does.
constexpr std::array<int, 4> kPageKeys = {Qt::Key_W, Qt::Key_S, Qt::Key_Up, Qt::Key_Down};

}  // namespace

void MainWindow::RegisterPageHotKeys() {
    // The old ids are released first; otherwise a second activation would overwrite them and they
    // could no longer be unregistered.
    UnregisterPageHotKeys();
    for (size_t i = 0; i < kPageKeys.size(); ++i) {
        state_.hotKeyIds[i] = hotKeys_.Register(kPageKeys[i]);
    }
}

void MainWindow::UnregisterPageHotKeys() {
    for (int& id : state_.hotKeyIds) {
        if (id != 0) hotKeys_.Unregister(id);
        // Zero marks the slot as empty, so a repeated call skips it.
        id = 0;
    }
}

void MainWindow::OnHotKey(int id) {
    // Zero also stands in the slots of unregistered keys, so without this test it would match one
    // and turn the page.
    if (id == 0) return;
    const auto& ids = state_.hotKeyIds;
    if (id == ids[0] || id == ids[2]) {
        TurnPage(PageDirection::Up);
    } else if (id == ids[1] || id == ids[3]) {
        TurnPage(PageDirection::Down);
    }
}

// The page keys, pressed without Shift, Ctrl, Alt or Meta while this window is the
// active one, turn pages before any control of the window sees them; that holds
// for the window's own popup menus too, which do not take the activation away.
bool MainWindow::takeHotKey(QObject* watched, QKeyEvent* key) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !ownsWidget(widget)) return false;
    if (QApplication::activeWindow() != this || isMinimized()) return false;
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) return false;
    if (typesIntoFolderBox(widget, key->key())) return false;
    const int id = hotKeys_.IdFor(key->key());
    if (id == 0) return false;
    OnHotKey(id);
    return true;
}

// Linux names tell letter cases apart, so W and S typed with Shift are other
// names than w and s: while the folder box has the keyboard focus the letters are
// typed into it, and only Up and Down turn pages there.
bool MainWindow::typesIntoFolderBox(const QWidget* widget, int key) const {
    return widget == ui_->folderEdit && ui_->folderEdit->hasFocus() &&
           (key == Qt::Key_W || key == Qt::Key_S);
}

// A popup menu is a top-level window of its own, so window() returns the menu and not this window;
// its parents are then followed upwards. Other top-level windows, such as dialogs, are refused
// even when this window is their parent.
bool MainWindow::ownsWidget(const QWidget* widget) const {
    const QWidget* top = widget->window();
    if (top == this) return true;
    if (!top->windowFlags().testFlag(Qt::Popup)) return false;
    for (const QWidget* w = top; w != nullptr; w = w->parentWidget()) {
        if (w == this) return true;
    }
    return false;
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The page keys stay registered only while this window is active, and are released as soon as
    // another one takes over.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            if (!isMinimized()) RegisterPageHotKeys();
        } else {
            UnregisterPageHotKeys();
        }
    } else if (event->type() == QEvent::WindowStateChange) {
        trackMinimized();
    }
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    trackMinimized();
}

// Runs after window state changes and after moves. The flag remembers a minimised state until the
// window is back, activates it then, and is cleared so that later moves do not activate it again.
void MainWindow::trackMinimized() {
    if (isMinimized()) {
        state_.wasMinimized = true;
    } else if (state_.wasMinimized) {
        activateWindow();
        state_.wasMinimized = false;
    }
}
