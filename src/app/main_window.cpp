#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

#include "about/about_entry.h"
#include "app/scratch_folder.h"
#include "app/thumb_cell.h"
#include "app/wait_pumping.h"
#include "app/window_page_view.h"
#include "app/window_placement.h"
#include "browser/page_loader.h"
#include "conversion/conversion_entry.h"
#include "core/qt_text.h"
#include "fileops/file_actions.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "platform/qt_boxes.h"
#include "platform/window_frame.h"
#include "ui_main_window.h"

MainWindow::MainWindow(AppState& state, QWidget* parent)
    : QWidget(parent), state_(state), ui_(std::make_unique<Ui::MainWindow>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    UseFixedThumbCells(*ui_->thumbList);
    ui_->chosenList->setColumnWidth(0, 147);
    ui_->chosenList->setTextElideMode(Qt::ElideMiddle);
    ui_->chosenList->header()->setSectionsClickable(true);
    ui_->previewBox->raise();
    ui_->statusLabel->raise();
    createMenus();
    connectControls();
    onCreated();
    // One application-wide filter sees the input of every control before the
    // control handles it: the page hot keys, Enter in folderEdit, and the mouse
    // and key events of the lists and the preview.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    // The filter goes first because shutdown may dispatch events while it waits, and those should
    // no longer pass through the handlers of a window being destroyed.
    qApp->removeEventFilter(this);
    shutdown();
}

// Both menus get this window as their parent. That frees them with the window, and ownsWidget
// relies on it to recognise their popups, so that the page keys work there too.
void MainWindow::createMenus() {
    selectMenu_ = new QMenu(QStringLiteral("选择"), this);
    selectMenu_->setObjectName(QStringLiteral("selectMenu"));
    QAction* all = selectMenu_->addAction(QStringLiteral("全选"));
    all->setObjectName(QStringLiteral("selectAllAction"));
    connect(all, &QAction::triggered, this, &MainWindow::SelectAllOnPage);
    QAction* invert = selectMenu_->addAction(QStringLiteral("反选"));
    invert->setObjectName(QStringLiteral("invertAction"));
    connect(invert, &QAction::triggered, this, &MainWindow::InvertChoiceOnPage);

    helpMenu_ = new QMenu(QStringLiteral("帮助"), this);
    helpMenu_->setObjectName(QStringLiteral("helpMenu"));
    QAction* topics = helpMenu_->addAction(QStringLiteral("帮助主题"));
    topics->setObjectName(QStringLiteral("helpTopicsAction"));
    connect(topics, &QAction::triggered, this, [this] { about::OpenHelpPage(*this); });
    QAction* download = helpMenu_->addAction(QStringLiteral("批量下载图片"));
    download->setObjectName(QStringLiteral("downloadPicturesAction"));
    connect(download, &QAction::triggered, this, [this] { about::OpenDownloadPage(*this); });
    QAction* aboutAction = helpMenu_->addAction(QStringLiteral("关于.."));
    aboutAction->setObjectName(QStringLiteral("aboutAction"));
    connect(aboutAction, &QAction::triggered, this, [this] { about::OpenAboutWindow(*this); });

    QAction* help = ui_->helpToolbar->addAction(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion), QStringLiteral("使用帮助"));
    help->setObjectName(QStringLiteral("helpToolbarAction"));
    connect(help, &QAction::triggered, this, [this] { helpMenu_->popup(QCursor::pos()); });
}

void MainWindow::connectControls() {
    connect(ui_->exitButton, &QPushButton::clicked, this, [this] { RequestClose(); });
    connect(ui_->openFolderButton, &QPushButton::clicked, this, &MainWindow::chooseFolder);
    connect(ui_->pageUpButton, &QPushButton::clicked, this,
            [this] { TurnPage(PageDirection::Up); });
    connect(ui_->pageDownButton, &QPushButton::clicked, this,
            [this] { TurnPage(PageDirection::Down); });
    connect(ui_->clearChoiceButton, &QPushButton::clicked, this, &MainWindow::ClearChosenSelection);
    // The clicked signal comes from the user's clicks and not from setChecked, so ticking the box
    // from code would not lock the buttons.
    connect(ui_->lockAllCheck, &QCheckBox::clicked, this, &MainWindow::setLocked);
    connect(ui_->renameButton, &QPushButton::clicked, this,
            [this] { fileops::OpenRenameWindow(*this); });
    connect(ui_->convertButton, &QPushButton::clicked, this,
            [this] { conversion::OpenConversionChooser(*this); });
    connect(ui_->saveAsButton, &QPushButton::clicked, this,
            [this] { fileops::CopyTargets(*this); });
    connect(ui_->moveButton, &QPushButton::clicked, this, [this] { fileops::MoveTargets(*this); });
    connect(ui_->deleteButton, &QPushButton::clicked, this,
            [this] { fileops::DeleteTargets(*this); });
    connect(ui_->downloadButton, &QPushButton::clicked, this,
            [this] { about::OpenDownloadPage(*this); });
    // itemChanged reports every change of an item, its text and program-set ticks included;
    // onThumbToggled drops those made while programSetsChecks_ is set.
    connect(ui_->thumbList, &QListWidget::itemChanged, this, &MainWindow::onThumbToggled);
    connect(ui_->thumbList, &QListWidget::itemClicked, this, &MainWindow::onThumbClicked);
    setUpHotTracking();
}

void MainWindow::onCreated() {
    new platform::FrameKeeper(*this, kFrameSize, [] {  // owned by the window
        return CentredTopLeft(platform::DesktopWorkArea(), kFrameSize);
    });
    state_.scratchFolder = PrepareScratchFolder(platform::ProgramFolder(), platform::CacheFolder());
    QString documents = platform::DocumentsFolder();
    // A missing final slash is added, so "/home/u/Docs" becomes "/home/u/Docs/". An empty path
    // stays empty, since adding a slash would turn it into the root folder.
    if (!documents.isEmpty() && !documents.endsWith(QLatin1Char('/'))) documents += u'/';
    ui_->folderEdit->setText(documents);
    platform::SetBrowsedFolder(QString());  // the folder browser opens at home until then
    createCanvases();
}

void MainWindow::createCanvases() {
    for (auto& canvas : state_.thumbCanvases) {
        canvas = std::make_unique<ThumbCanvas>();
        // Pending events are dispatched after each canvas although the constructor is still
        // running; the event filter is not installed at this point.
        QCoreApplication::processEvents();
    }
}

bool MainWindow::RequestClose() {
    const auto answer = platform::ShowMessage(
        this, QStringLiteral("确定退出程序吗？"), QStringLiteral("关闭窗口"),
        platform::MessageButtons::OkCancel, platform::MessageIcon::Exclamation);
    if (answer != platform::MessageAnswer::Ok) return false;
    // The message goes up before the wait, which dispatches events and so lets the label be
    // painted while a load finishes.
    ui_->statusLabel->setText(QStringLiteral("...正在关闭程序..."));
    ui_->statusLabel->show();
    while (state_.busyCounter.load() != 0) WaitPumping(1000);
    // Must be set before close(), because closeEvent refuses an unconfirmed close and would ask
    // the question again.
    closeConfirmed_ = true;
    close();
    return true;
}

// An unconfirmed close is ignored and turned into the question of RequestClose; once the user has
// agreed, a close event is accepted without asking.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeConfirmed_) {
        event->accept();
        return;
    }
    event->ignore();
    RequestClose();
}

// Background threads are joined, never killed. RequestClose lets the window go
// only once no page load runs; should the window go otherwise, the load is let
// finish first, since the loader carries its control changes out on this thread.
void MainWindow::shutdown() {
    UnregisterPageHotKeys();
    while (state_.busyCounter.load() != 0) WaitPumping(1000);
    if (state_.loaderThread.joinable()) state_.loaderThread.join();  // it joined its workers
}

// Locking covers these five operation buttons alone; opening folders, turning pages and ticking
// pictures stay possible.
void MainWindow::setLocked(bool locked) {
    for (QPushButton* button : {ui_->renameButton, ui_->convertButton, ui_->saveAsButton,
                                ui_->moveButton, ui_->deleteButton}) {
        button->setEnabled(!locked);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The page keys are tested before anything else. While they are registered, a plain W pressed
    // in folderEdit therefore turns the page and is not typed into the box.
    if (event->type() == QEvent::KeyPress && takeHotKey(watched, static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == ui_->folderEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The trimmed copy serves only to pass over blank text; OpenFolder reads the box itself,
        // spaces included.
        if (enter && !core::Trim(ui_->folderEdit->text()).isEmpty()) OpenFolder();
        return false;  // the key is processed normally too
    }
    // An item view receives mouse events on its viewport but key events on the list widget itself,
    // so the two objects are tested separately.
    if (watched == ui_->thumbList->viewport()) return filterThumbList(event);
    if (watched == ui_->thumbList && event->type() == QEvent::KeyPress) {
        // Enter activates the selected item, as a click on it does.
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) ShowPreview();
        return false;
    }
    if (watched == ui_->chosenList->viewport() || watched == ui_->chosenList) {
        return filterChosenList(event);
    }
    if (watched == ui_->previewBox && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The press only hides the preview here; it is not consumed and goes on to the base class
        // filter.
        ui_->previewBox->hide();
    }
    return QWidget::eventFilter(watched, event);
}
