#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "browser/targets.h"
#include "conversion/run_report.h"

class BatchHost;
class QLabel;
class QLineEdit;
class QProgressBar;
class QWidget;

namespace conversion {

// The output folder of a run.
struct OutputFolder {
    QString path;            // ends in "/"
    bool isBrowsed = false;  // the browsed folder itself, where the sources are
};

// The output folder of a run: the folder box's text with "/" appended unless it
// already ends in one (the root "/" stays "/"). An empty box shows
// "文件夹目录不能为空！" and gives nothing. When the folder is the browsed folder
// itself (by its text, or on disk through a link or mount), question is asked (Yes/No,
// caption "提示信息"); No gives nothing.
std::optional<OutputFolder> ReadOutputFolder(QWidget* window, const QString& folderText,
                                             const QString& currentFolder, const QString& question);

// The run's targets; an empty list shows "没有要转换的文件！" and gives nothing.
std::optional<TargetList> CheckTargets(QWidget* window, const BatchHost& host);

// Runs step(i) for every file of a run, several files at once, with the outcome of running them
// one after another: a file waits for every earlier file that shares its source or output with
// either of them writing it (paths: source and output of each file), so the later of two files
// with one output still wins. A file starts only while the memory budget admits its picture
// (varnel::MemoryBudget); a step that throws fails its file with "内存不足" (out of memory) or
// "转换失败" and the run goes on. The workers run below the window thread's priority. The bar
// counts finished files, in list order. Meanwhile windows repaint and timers run, but input
// reaches no widget and no window closes, with one exception: Esc in the bar's window, or its
// close box, asks "是否停止转换？" (Yes/No). Yes lets the files being converted finish and starts
// no more; each file not started fails with "未转换" (not converted). No: the run goes on.
// Returns the failures in list order.
QList<FileFailure> RunFilesInOrder(const QStringList& names,
                                   const QList<QPair<QString, QString>>& paths, QProgressBar* bar,
                                   const std::function<FileResult(int)>& step);

// The progress bar, from 0 of n, shown in place of the status label.
void StartProgress(QProgressBar* bar, QLabel* label, int n);
// Sets the bar's position and paints it at once.
void SetProgress(QProgressBar* bar, int position);
// The status label back in place of the progress bar.
void FinishProgress(QProgressBar* bar, QLabel* label);

// The status label's text: "转换 " + subject + " " + what + " (覆盖同名文件)", the
// subject worded by whether the unchosen files are operated on.
QString StatusText(bool unchosen, const QString& what);

// Writes text into an edit box the way every write of this program does: the
// box's text-changed handling runs, nested, before this returns, also when the
// text is already the same.
void WriteEditText(QLineEdit* box, const QString& text);

}  // namespace conversion
