#include "platform/window_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWidget>

#include "../support/qt_print.h"

namespace {

TEST(CentredOn, TruncatesHalvesTowardZero) {
    struct Case {
        QRect area;
        QSize outer;
        QPoint expected;
    };
    const Case cases[] = {
        {{0, 0, 1280, 800}, {402, 337}, {439, 231}},
        {{10, 30, 1280, 770}, {402, 337}, {10 + 439, 30 + 216}},
        {{94, 0, 1092, 766}, {360, 30}, {94 + 366, 368}},
        {{10, 20, 1093, 767}, {360, 30}, {10 + 366, 20 + 368}},  // odd differences: 366.5, 368.5
        {{-50, -40, 600, 400}, {360, 30}, {-50 + 120, -40 + 185}},
        // An area smaller than the window: -23.5 and -4.5 truncate to -23 and -4.
        {{100, 100, 313, 21}, {360, 30}, {100 - 23, 100 - 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::CentredOn(c.area, c.outer), c.expected);
}

// A window system that tells the frame late: unknown at the first show, then whatever the
// window manager draws; the window takes its outer size and place from the frame it has now.
TEST(FrameKeeper, FitsTheFrameWheneverItBecomesKnownOrChanges) {
    QWidget window;
    window.setFixedSize(351, 274);  // the form, for a typical frame
    QSize reported;                 // what the window system says now
    int placed = 0;
    const QPoint corner(100, 50);
    new platform::FrameKeeper(  // owned by the window
        window, {357, 306},
        [&placed, corner] {
            ++placed;
            return corner;
        },
        [&reported](const QWidget&) { return reported; });
    EXPECT_EQ(placed, 1) << "placed at once";

    struct Step {
        const char* what;
        QEvent::Type event;
        QSize frame;
        QSize client;
        int placements;
    };
    const Step steps[] = {
        {"shown, no frame known", QEvent::Show, {}, {351, 274}, 1},
        {"the manager's frame arrives with a move", QEvent::Move, {4, 7}, {353, 299}, 2},
        {"moved again, same frame", QEvent::Move, {4, 7}, {353, 299}, 2},
        {"resized, same frame", QEvent::Resize, {4, 7}, {353, 299}, 2},
        {"another frame (theme changed)", QEvent::Resize, {10, 40}, {347, 266}, 3},
        {"a frame lost again is ignored", QEvent::Move, {0, 0}, {347, 266}, 3},
    };
    for (const Step& s : steps) {
        reported = s.frame;
        if (s.event == QEvent::Move) {
            QMoveEvent e(window.pos(), window.pos());
            QApplication::sendEvent(&window, &e);
        } else if (s.event == QEvent::Resize) {
            QResizeEvent e(window.size(), window.size());
            QApplication::sendEvent(&window, &e);
        } else {
            window.show();
        }
        EXPECT_EQ(window.minimumSize(), s.client) << s.what;
        EXPECT_EQ(window.maximumSize(), s.client) << s.what;
        EXPECT_EQ(placed, s.placements) << s.what;
    }
}

}  // namespace
