// Clear-choice benchmark: milliseconds that "<< 取消选择" (answered Yes) takes to clear the
// selected rows of the list of chosen files, for lists of 4000 to 64000 rows of which every
// other one is selected, each on its own (as Ctrl+clicks select them). Clearing is linear in the
// list's length: doubling the rows doubles the time.
//
// Usage: varnel-bench-clear-choice   (QT_QPA_PLATFORM=offscreen runs it without a display)
#include <QApplication>
#include <QItemSelection>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>

#include "app/main_window.h"
#include "support/scripted_dialogs.h"
#include "ui_main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs installed{dialogs};
    AppState state;
    MainWindow window{state};
    QTreeWidget& list = *window.form().chosenList;
    std::printf("%8s %10s %10s\n", "rows", "selected", "ms");
    for (int rows = 4000; rows <= 64000; rows *= 2) {
        window.clearChosenList();
        for (int i = 0; i < rows; ++i)
            window.UpdateChosenList(QStringLiteral("n%1.jpg").arg(i), true);
        QItemSelection every;
        for (int r = 0; r < rows; r += 2) {
            const QModelIndex index = list.model()->index(r, 0);
            every.select(index, index);
        }
        list.selectionModel()->select(every, QItemSelectionModel::Select);
        dialogs.messageAnswers = {platform::MessageAnswer::Yes};
        const auto start = std::chrono::steady_clock::now();
        window.ClearChosenSelection();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("%8d %10d %10.1f\n", rows, rows / 2, took.count());
        if (list.topLevelItemCount() != rows / 2) return 1;
    }
    return 0;
}
