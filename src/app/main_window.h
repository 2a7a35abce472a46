#pragma once

#include <QWidget>
#include <memory>

#include "app/app_state.h"

class QMenu;

namespace Ui {
class MainWindow;
}

// The program's main window: the folder controls, the thumbnail grid, the list of
// chosen files and the operation buttons. Its form is main_window.ui; this class
// holds the handlers. It reads and writes the program-wide AppState it is given.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // The whole frame of the window, as the placement rule counts it.
    static constexpr QSize kFrameSize{1094, 712};

    explicit MainWindow(AppState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Asks "确定退出程序吗？"; on OK waits (dispatching events) until no page load
    // runs, then closes the window and answers true. Any other answer changes
    // nothing and answers false.
    bool RequestClose();

    Ui::MainWindow& form() { return *ui_; }
    QMenu* selectMenu() const { return selectMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void onCreated();
    void createMenus();
    void createCanvases();
    void fitClientToFrame();
    void shutdown();

    AppState& state_;
    std::unique_ptr<Ui::MainWindow> ui_;
    QMenu* selectMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    bool closeConfirmed_ = false;
    bool frameFitted_ = false;
};
