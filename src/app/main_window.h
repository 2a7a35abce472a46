#pragma once

#include <QPersistentModelIndex>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/app_state.h"
#include "browser/batch_host.h"
#include "browser/chosen_files.h"
#include "platform/hot_keys.h"

class QListWidgetItem;
class QMenu;
class PageView;

namespace Ui {
class MainWindow;
}

enum class PageDirection { Up, Down };

// The program's main window: the folder controls, the thumbnail grid, the list of
// chosen files and the operation buttons. Its form is main_window.ui; this class
// holds the handlers. It reads and writes the program-wide AppState it is given.
class MainWindow : public QWidget, public BatchHost {
    Q_OBJECT

  public:
    // The whole frame of the window, as the placement rule counts it.
    static constexpr QSize kFrameSize{1094, 712};
    // How long the pointer rests on a thumbnail before it becomes the selected one.
    static constexpr int kHoverSelectMs = 400;

    explicit MainWindow(AppState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Asks "确定退出程序吗？"; on OK waits (dispatching events) until no page load
    // runs, then closes the window and answers true. Any other answer changes
    // nothing and answers false.
    bool RequestClose();

    // Opens the folder typed in folderEdit and starts loading its first page.
    void OpenFolder();
    // Hides the preview and, unless a load runs, loads the previous or next page.
    void TurnPage(PageDirection direction);

    // Adds name to chosenList (ticked) or removes it, then sets the title "名称 (n)".
    void UpdateChosenList(const QString& name, bool ticked);
    void SelectAllOnPage();
    void InvertChoiceOnPage();
    void ClearChosenSelection();
    // The rows of chosenList, top to bottom.
    QStringList ChosenNames() const;

    // Shows the selected thumbnail's picture in previewBox near the pointer.
    void ShowPreview();
    void OpenInDefaultApp(const QString& name);

    void RegisterPageHotKeys();
    void UnregisterPageHotKeys();
    // A page hot key was pressed: the notification the page label receives.
    void OnHotKey(int id);
    platform::HotKeyRegistry& hotKeys() { return hotKeys_; }

    // BatchHost: what the operation windows see of this window.
    QWidget* hostWindow() override { return this; }
    bool operatesOnUnchosen() const override;
    QString currentFolder() const override { return state_.currentFolder; }
    QString scratchFolder() const override { return state_.scratchFolder; }
    TargetList collectTargets() const override;
    int chosenCount() const override;
    QString chosenRow(int row) const override;
    void clearChosenList() override;
    void fileRenamed(int chosenRow, const QString& oldName, const QString& newName) override;
    QString& savedWidthText() override { return state_.savedWidthText; }
    QString& savedHeightText() override { return state_.savedHeightText; }

    // The whole form, for tests only.
    Ui::MainWindow& form() { return *ui_; }
    QMenu* selectMenu() const { return selectMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class WindowPageView;

    void onCreated();
    void createMenus();
    void createCanvases();
    void connectControls();
    void setUpHotTracking();
    void shutdown();

    void chooseFolder();
    void startPageLoad();
    void fillPage(std::vector<QImage> images, QStringList names);
    void finishLoad();
    void setLocked(bool locked);
    void trackMinimized();

    bool takeHotKey(QObject* watched, QKeyEvent* key);
    // Whether key, pressed in widget, is a letter typed into the focused folderEdit.
    bool typesIntoFolderBox(const QWidget* widget, int key) const;
    // True for the window itself, its controls and its popup menus.
    bool ownsWidget(const QWidget* widget) const;
    bool filterThumbList(QEvent* event);
    bool filterChosenList(QEvent* event);
    void setHotItem(QListWidgetItem* item);
    void onThumbClicked(QListWidgetItem* item);
    void onThumbToggled(QListWidgetItem* item);
    QString topSelectedChosenName() const;
    void showChosenRows();
    void setThumbChecked(QListWidgetItem* item, bool checked);

    AppState& state_;
    std::unique_ptr<Ui::MainWindow> ui_;
    std::unique_ptr<WindowPageView> pageView_;
    ChosenFiles chosen_;  // what chosenList shows
    QMenu* selectMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    platform::HotKeyRegistry hotKeys_;
    QTimer hoverTimer_;
    QPersistentModelIndex hotIndex_;
    Qt::CheckState pressedCheckState_ = Qt::Unchecked;
    QListWidgetItem* pressedItem_ = nullptr;
    bool programSetsChecks_ = false;
    bool closeConfirmed_ = false;
};
