#include "app/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

#include "app/scratch_folder.h"
#include "app/wait_pumping.h"
#include "app/window_placement.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "ui_main_window.h"

MainWindow::MainWindow(AppState& state, QWidget* parent)
    : QWidget(parent), state_(state), ui_(std::make_unique<Ui::MainWindow>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    ui_->chosenList->setColumnWidth(0, 147);
    ui_->previewBox->raise();
    ui_->statusLabel->raise();
    createMenus();
    connect(ui_->exitButton, &QPushButton::clicked, this, [this] { RequestClose(); });
    onCreated();
}

MainWindow::~MainWindow() {
    shutdown();
}

void MainWindow::createMenus() {
    selectMenu_ = new QMenu(QStringLiteral("选择"), this);
    selectMenu_->setObjectName(QStringLiteral("selectMenu"));
    selectMenu_->addAction(QStringLiteral("全选"))
        ->setObjectName(QStringLiteral("selectAllAction"));
    selectMenu_->addAction(QStringLiteral("反选"))->setObjectName(QStringLiteral("invertAction"));

    helpMenu_ = new QMenu(QStringLiteral("帮助"), this);
    helpMenu_->setObjectName(QStringLiteral("helpMenu"));
    helpMenu_->addAction(QStringLiteral("帮助主题"))
        ->setObjectName(QStringLiteral("helpTopicsAction"));
    helpMenu_->addAction(QStringLiteral("批量下载图片"))
        ->setObjectName(QStringLiteral("downloadPicturesAction"));
    helpMenu_->addAction(QStringLiteral("关于.."))->setObjectName(QStringLiteral("aboutAction"));

    QAction* help = ui_->helpToolbar->addAction(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion), QStringLiteral("使用帮助"));
    help->setObjectName(QStringLiteral("helpToolbarAction"));
}

void MainWindow::onCreated() {
    move(CentredTopLeft(platform::DesktopWorkArea(), kFrameSize));
    state_.scratchFolder = PrepareScratchFolder(platform::ProgramFolder(), platform::CacheFolder());
    QString documents = platform::DocumentsFolder();
    if (!documents.isEmpty() && !documents.endsWith(QLatin1Char('/'))) documents += u'/';
    ui_->folderEdit->setText(documents);
    createCanvases();
}

void MainWindow::createCanvases() {
    for (auto& canvas : state_.thumbCanvases) {
        canvas = std::make_unique<ThumbCanvas>();
        QCoreApplication::processEvents();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitClientToFrame();
}

// The window's outer size is fixed at kFrameSize including the frame that the
// window system draws; the form assumes a typical frame (6 x 32). Where the
// window system reports a frame of another size, the client area is adjusted.
void MainWindow::fitClientToFrame() {
    if (frameFitted_) return;
    const QSize frame = frameGeometry().size() - size();
    if (frame.isEmpty()) return;  // no frame known yet (or none at all)
    frameFitted_ = true;
    setFixedSize(kFrameSize - frame);
}

bool MainWindow::RequestClose() {
    const auto answer = platform::ShowMessage(
        this, QStringLiteral("确定退出程序吗？"), QStringLiteral("关闭窗口"),
        platform::MessageButtons::OkCancel, platform::MessageIcon::Exclamation);
    if (answer != platform::MessageAnswer::Ok) return false;
    ui_->statusLabel->setText(QStringLiteral("...正在关闭程序..."));
    ui_->statusLabel->show();
    while (state_.busyCounter.load() != 0) WaitPumping(1000);
    closeConfirmed_ = true;
    close();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeConfirmed_) {
        event->accept();
        return;
    }
    event->ignore();
    RequestClose();
}

// Background threads are joined, never killed: RequestClose lets the window go
// only once no page load runs, so the loader and its workers have ended or are
// about to.
void MainWindow::shutdown() {
    if (state_.loaderThread.joinable()) state_.loaderThread.join();
    for (auto& worker : state_.workerThreads) {
        if (worker.joinable()) worker.join();
    }
}
