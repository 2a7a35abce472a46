// A conversion run keeps the windows alive (timers, painting) while no input reaches them and no
// window closes until the run ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "conversion/shared_steps.h"
#include "support/scripted_dialogs.h"

namespace conversion {
namespace {

// Counts the key presses that reach a widget.
class KeyCounter : public QObject {
  public:
    int presses = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

TEST(RunFilesInOrderTest, TimersRunWhileInputAndClosingWaitForTheEnd) {
    platform::ScriptedDialogs dialogs;  // the stop question a close asks is dismissed
    const platform::ScopedDialogs installed(dialogs);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* bar = new QProgressBar(&window);
    layout->addWidget(edit);
    layout->addWidget(bar);
    window.show();
    ASSERT_TRUE(window.windowHandle() != nullptr);
    KeyCounter keys;
    window.installEventFilter(&keys);
    edit->installEventFilter(&keys);

    // During the run: a timer fires, asks the window to close and types a key as the window
    // system would; a later timer sees what reached the window by then.
    std::atomic<bool> lookedAgain{false};
    int pressesDuringRun = -1;
    bool visibleDuringRun = false;
    QTimer::singleShot(0, [&] {
        window.close();
        QTest::keyClick(edit, Qt::Key_A);
        QTimer::singleShot(0, [&] {
            pressesDuringRun = keys.presses;
            visibleDuringRun = window.isVisible();
            lookedAgain = true;
        });
    });

    const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                            QStringLiteral("c.jpg")};
    const QList<QPair<QString, QString>> paths{
        {"/x/a.jpg", "/y/a.png"}, {"/x/b.jpg", "/y/b.png"}, {"/x/c.jpg", "/y/c.png"}};
    bar->setRange(0, 3);
    const QList<FileFailure> failures = RunFilesInOrder(names, paths, bar, [&](int i) {
        // The first file lasts until the window has seen its events.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (i == 0 && !lookedAgain && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return i == 1 ? FileResult{false, QStringLiteral("坏")} : FileResult::Success();
    });

    EXPECT_TRUE(lookedAgain) << "no timer ran during the run";
    EXPECT_EQ(pressesDuringRun, 0);
    EXPECT_TRUE(visibleDuringRun);
    EXPECT_TRUE(window.isVisible()) << "a close asked for during the run is refused";
    ASSERT_EQ(dialogs.shownMessages.size(), 1u);
    EXPECT_EQ(dialogs.shownMessages[0].text, QStringLiteral("是否停止转换？"));
    EXPECT_EQ(bar->value(), 3);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].name, QStringLiteral("b.jpg"));
    EXPECT_TRUE(edit->text().isEmpty());

    // After the run the window takes input and closes again.
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(keys.presses, 1);
    EXPECT_TRUE(window.close());
}

}  // namespace
}  // namespace conversion
