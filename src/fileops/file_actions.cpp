/*
 * Runs copy, move and delete over the host's targets and opens the rename window. Copy and move
 * share TransferTargets, which asks for a folder and calls the given per-file function; delete
 * asks for confirmation and runs its own loop. A file that fails does not stop a batch: its error
 * goes into a FailureReport, whose text is shown once at the end.
 */
#include "fileops/file_actions.h"

#include <functional>
#include <optional>

#include "browser/batch_host.h"
#include "core/qt_text.h"
#include "fileops/failure_report.h"
#include "fileops/rename_window.h"
#include "fileops/transfer.h"
#include "platform/dialogs.h"
#include "platform/file_ops.h"

namespace fileops {

namespace {

using platform::FileError;
using platform::FileOps;

// The shared course of save-as copy and move: targets, folder browser, the
// same-folder check, then transfer(source, destination) for every target.
// Returns the failures, or nothing when the operation stopped early.
std::optional<FailureReport> TransferTargets(
    BatchHost& host, const TargetList& targets, const QString& browserTitle,
    const std::function<FileError(const QString&, const QString&)>& transfer) {
    const QString destination = platform::dialogs().browseFolder(host.hostWindow(), browserTitle);
    // An empty path means the browser was cancelled; the caller then ends without a completion
    // message.
    if (destination.isEmpty()) return std::nullopt;
    const QString folder = core::WithoutTrailingSlash(destination);
    // This compares text only. The same folder reached by another spelling or a link gets past it,
    // and each file is then refused as SameFile by CheckPair in the transfer functions.
    if (folder == host.currentFolder()) return std::nullopt;
    FailureReport report;
    for (const QString& name : targets.names) {
        // With current folder "/in" and chosen folder "/out", "a.txt" goes from "/in/a.txt" to
        // "/out/a.txt", replacing a file already there. Successes may be passed to add too, since
        // it drops None.
        report.add(name, transfer(core::JoinPath(host.currentFolder(), name),
                                  core::JoinPath(folder, name)));
    }
    return report;
}

}  // namespace

void CopyTargets(BatchHost& host) {
    const TargetList targets = host.collectTargets();
    QWidget* owner = host.hostWindow();
    if (targets.names.isEmpty()) {
        platform::ShowMessage(owner, QStringLiteral("没有要另存的文件！"));
        return;
    }
    FileOps& ops = platform::fileOps();
    const std::optional<FailureReport> report = TransferTargets(
        host, targets, QStringLiteral("选择要另存 %1 的文件夹").arg(targets.subjectLabel),
        [&ops](const QString& from, const QString& to) { return CopyOneFile(ops, from, to); });
    if (!report) return;
    platform::ShowMessage(
        owner, report->completionText(QStringLiteral("另存 %1 完成！").arg(targets.subjectLabel)));
}

void MoveTargets(BatchHost& host) {
    // Read before the targets are collected and the browser opens, and kept for the decision about
    // the chosen list after the move.
    const bool unchosen = host.operatesOnUnchosen();
    const TargetList targets = host.collectTargets();
    QWidget* owner = host.hostWindow();
    if (targets.names.isEmpty()) {
        platform::ShowMessage(owner, QStringLiteral("没有要移动的文件！"));
        return;
    }
    FileOps& ops = platform::fileOps();
    const std::optional<FailureReport> report = TransferTargets(
        host, targets, QStringLiteral("选择要移动 %1 的文件夹").arg(targets.subjectLabel),
        [&ops](const QString& from, const QString& to) { return MoveOneFile(ops, from, to); });
    if (!report) return;
    // The moved files were the chosen ones only in chosen mode; in unchosen mode the
    // choice names files that stayed, and it stays with them (as after a delete).
    if (!unchosen) host.clearChosenList();
    platform::ShowMessage(
        owner, report->completionText(QStringLiteral("移动 %1 完成！").arg(targets.subjectLabel)));
}

void DeleteTargets(BatchHost& host) {
    QWidget* owner = host.hostWindow();
    const bool unchosen = host.operatesOnUnchosen();
    QStringList names;
    if (unchosen) {
        names = host.collectTargets().names;
    } else {
        // The chosen rows are copied in list order, so the deletion loop works on its own names
        // and no longer reads the host's list.
        for (int row = 0; row < host.chosenCount(); ++row) names << host.chosenRow(row);
    }
    if (names.isEmpty()) {
        platform::ShowMessage(owner, QStringLiteral("没有要删除的文件！"));
        return;
    }
    const QString question = unchosen ? QStringLiteral("确定删除所有 未选文件 吗？")
                                      : QStringLiteral("确定删除所有 已选文件 吗？");
    // Only Ok goes on; a box dismissed without a button answers Closed and deletes nothing, just
    // like Cancel.
    if (platform::ShowMessage(owner, question, QStringLiteral("删除"),
                              platform::MessageButtons::OkCancel) != platform::MessageAnswer::Ok) {
        return;
    }
    FileOps& ops = platform::fileOps();
    FailureReport report;
    for (const QString& name : names) {
        report.add(name, DeleteOneFile(ops, core::JoinPath(host.currentFolder(), name)));
    }
    // Clearing waits until the loop is done and also happens when some deletions failed; those are
    // told in the message that follows.
    if (!unchosen) host.clearChosenList();
    platform::ShowMessage(owner, report.completionText(QStringLiteral("删除已完成！")));
}

void OpenRenameWindow(BatchHost& host) {
    // The window can live on the stack because exec() blocks until it closes; it is destroyed
    // here, before its parent, and host outlives it.
    RenameWindow window(host, host.hostWindow());
    window.exec();
}

}  // namespace fileops
