// The conversion chooser opened from the real main window's convert button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "../support/qt_print.h"
#include "app/main_window.h"
#include "conversion/conversion_chooser.h"
#include "conversion/format_window.h"
#include "conversion/size_window.h"
#include "support/scripted_dialogs.h"
#include "ui_conversion_chooser.h"

namespace conversion {
namespace {

// Members are destroyed in reverse order: the window goes first, while the scripted dialogs are
// still installed and the state it was given still exists.
class ChooserTest : public ::testing::Test {
  protected:
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs installed{dialogs};
    AppState state;
    MainWindow window{state};

    void SetUp() override {
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // Clicks the convert button; `inChooser` runs once the chooser is open.
    void ClickConvert(const std::function<void(ConversionChooser&)>& inChooser) {
        // The timer is queued before the click because the click does not return while the chooser
        // is open. The chooser's own event loop fires the timer, so `inChooser` has to get the
        // chooser closed, or the click never ends. If another window or none is modal, `seen`
        // stays false.
        bool seen = false;
        QTimer::singleShot(0, &window, [&] {
            auto* chooser = qobject_cast<ConversionChooser*>(QApplication::activeModalWidget());
            if (chooser == nullptr) return;
            seen = true;
            inChooser(*chooser);
        });
        window.findChild<QPushButton*>(QStringLiteral("convertButton"))->click();
        EXPECT_TRUE(seen) << "the chooser did not open";
        // Anything still open now would have been left open by the chooser.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    // Closes the modal window of type W, then looks whether a modal window is
    // left over (closing it so that the test ends).
    template <class W>
    void CloseNextWindowBy(const std::function<void(W&)>& close, bool& opened, bool& leftOver) {
        // Call this before the click that opens W, whose event loop then fires the timer. `close`
        // is copied, since the parameter is gone by then; `opened` and `leftOver` are references
        // and must outlive both timers.
        QTimer::singleShot(0, &window, [&opened, &leftOver, close, this] {
            auto* opening = qobject_cast<W*>(QApplication::activeModalWidget());
            if (opening == nullptr) return;
            opened = true;
            // Queued before closing, yet it runs only when control is back in an event loop, by
            // which time W has been told to close. A chooser that stayed open is found here.
            QTimer::singleShot(0, &window, [&leftOver] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    leftOver = true;
                    modal->close();
                }
            });
            close(*opening);
        });
    }
};

TEST_F(ChooserTest, OpensWithNoChoiceAndCloses) {
    ClickConvert([](ConversionChooser& chooser) {
        Ui::ConversionChooser& ui = chooser.form();
        EXPECT_EQ(chooser.windowTitle(), QStringLiteral("选择转换类别"));
        EXPECT_FALSE(ui.formatChoiceRadio->isChecked());
        EXPECT_FALSE(ui.sizeChoiceRadio->isChecked());
        EXPECT_EQ(ui.sizeChoiceRadio->parentWidget(), ui.choiceGroup);
        EXPECT_EQ(ui.sizeChoiceRadio->geometry(), QRect(158, 21, 100, 24));
        EXPECT_EQ(ui.formatChoiceRadio->text(), QStringLiteral("转换图片格式"));
        // Ends the chooser's loop, so that the click in ClickConvert returns.
        ui.chooserCloseButton->click();
    });
}

TEST_F(ChooserTest, ClosingTheFormatWindowClosesTheChooserToo) {
    bool opened = false;
    bool leftOver = false;
    ClickConvert([&](ConversionChooser& chooser) {
        // Has to come before the radio button's click, which opens the format window.
        CloseNextWindowBy<FormatWindow>(
            [](FormatWindow& format) {
                EXPECT_EQ(format.windowTitle(), QStringLiteral("转换图片格式"));
                format.close();  // its close box
            },
            opened, leftOver);
        chooser.form().formatChoiceRadio->click();
    });
    EXPECT_TRUE(opened);
    // Gives the second timer its turn if no event loop has run it yet; before that, `leftOver`
    // says nothing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(leftOver);
}

TEST_F(ChooserTest, ClosingTheSizeWindowClosesTheChooserToo) {
    bool opened = false;
    bool leftOver = false;
    ClickConvert([&](ConversionChooser& chooser) {
        CloseNextWindowBy<SizeWindow>(
            [](SizeWindow& size) {
                // Closed through its own button here, where the format window's test uses the
                // window's close.
                size.findChild<QPushButton*>(QStringLiteral("sizeCloseButton"))->click();
            },
            opened, leftOver);
        chooser.form().sizeChoiceRadio->click();
    });
    EXPECT_TRUE(opened);
    QCoreApplication::processEvents();
    EXPECT_FALSE(leftOver);
}

}  // namespace
}  // namespace conversion
