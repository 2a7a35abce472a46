/*
 * Runs the batch rename dialog. ApplyRename checks the rule, fetches the targets and asks for
 * confirmation; renameAll then takes the rule from the controls, renames file by file through
 * RenameOneFile, tells the host of each success and gathers the failures for one closing message.
 * The status label and the progress bar share one place, and ApplyRename swaps them before and
 * after the run. The host is held by reference and must outlive the window.
 */
#include "fileops/rename_window.h"

#include "browser/batch_host.h"
#include "fileops/failure_report.h"
#include "fileops/rename_file.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/file_ops.h"
#include "platform/random.h"
#include "platform/window_frame.h"
#include "ui_rename_window.h"

namespace fileops {

RenameWindow::RenameWindow(BatchHost& host, QWidget* parent)
    : QDialog(parent), host_(host), ui_(std::make_unique<Ui::RenameWindow>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Freezes the size that setupUi has just given the window, so it has to come after that call.
    setFixedSize(size());
    setModal(true);
    platform::KeepCentredOnScreen(*this, kFrameSize);

    ui_->renameStatusLabel->setText(host_.operatesOnUnchosen()
                                        ? QStringLiteral("更改 未选文件 名称")
                                        : QStringLiteral("更改 已选文件 名称"));
    // The progress bar lies exactly over the label and takes its place during a run.
    QProgressBar& bar = *ui_->renameProgressBar;
    const QRect label = ui_->renameStatusLabel->geometry();
    bar.setGeometry(label);
    bar.hide();

    // The extension is used exactly as typed: no completion from the entries,
    // which are only offered for choosing.
    ui_->extensionCombo->setCompleter(nullptr);

    // A change of the text ticks the box, since BuildAddition ignores characters whose box is not
    // ticked. Emptying the field is a change as well and ticks it too.
    connect(ui_->charsEdit, &QLineEdit::textChanged, this,
            [this] { ui_->charsCheck->setChecked(true); });
    connect(ui_->renameApplyButton, &QPushButton::clicked, this, &RenameWindow::ApplyRename);
    connect(ui_->renameCloseButton, &QPushButton::clicked, this, &QDialog::close);
}

// Defined here because the unique_ptr needs the complete Ui::RenameWindow to delete it, and the
// header only declares that class.
RenameWindow::~RenameWindow() = default;

RenameRule RenameWindow::currentRule() const {
    RenameRule rule;
    rule.charsTicked = ui_->charsCheck->isChecked();
    rule.chars = ui_->charsEdit->text();
    rule.date = ui_->dateCheck->isChecked();
    rule.time = ui_->timeCheck->isChecked();
    rule.counter = ui_->counterCheck->isChecked();
    rule.random = ui_->randomCheck->isChecked();
    // AppendEnd is the fallback when neither of the other two buttons is checked; the extension
    // mode below falls back to Append in the same way.
    rule.placement = ui_->prependRadio->isChecked()   ? Placement::Prepend
                     : ui_->replaceRadio->isChecked() ? Placement::Replace
                                                      : Placement::AppendEnd;
    rule.extensionMode = ui_->extChangeRadio->isChecked()  ? ExtensionMode::Change
                         : ui_->extClearRadio->isChecked() ? ExtensionMode::Clear
                                                           : ExtensionMode::Append;
    rule.extensionText = ui_->extensionCombo->currentText();
    return rule;
}

void RenameWindow::ApplyRename() {
    // Tested before the bar replaces the label, so this early return has nothing to restore.
    if (RuleIsEmpty(currentRule())) {
        platform::ShowMessage(this, QStringLiteral("条件为空，无法更改！"));
        return;
    }
    ui_->renameProgressBar->setMinimum(0);
    ui_->renameProgressBar->setValue(0);
    ui_->renameProgressBar->show();
    ui_->renameStatusLabel->hide();

    // From here on there is no early return: an empty list, a refusal and a finished run all reach
    // the lines that bring the label back.
    const QStringList targets = host_.collectTargets().names;
    if (targets.isEmpty()) {
        platform::ShowMessage(this, QStringLiteral("没有要更名的文件！"));
    } else {
        const QString question = host_.operatesOnUnchosen()
                                     ? QStringLiteral("确定更改 未选文件 名称吗？")
                                     : QStringLiteral("确定更改 已选文件 名称吗？");
        if (platform::ShowMessage(this, question, platform::kDefaultCaption,
                                  platform::MessageButtons::OkCancel) ==
            platform::MessageAnswer::Ok) {
            renameAll(targets);
        }
    }
    ui_->renameProgressBar->hide();
    ui_->renameStatusLabel->show();
}

// Renames the targets in order. In chosen mode target i is read from row i of
// the chosen list just before its turn.
void RenameWindow::renameAll(const QStringList& targets) {
    // Rule, mode and folder are read once, so the whole run follows the same settings.
    const RenameRule rule = currentRule();
    const bool chosenMode = !host_.operatesOnUnchosen();
    // In chosen mode the targets supply only this count; the names come from the host's rows.
    const int count = static_cast<int>(targets.size());
    const QString folder = host_.currentFolder();
    FailureReport report;
    ui_->renameProgressBar->setMaximum(count);
    for (int i = 1; i <= count; ++i) {
        const QString oldName = chosenMode ? host_.chosenRow(i - 1) : targets[i - 1];
        // The position i counts failed files too: when the second file fails, the third still gets
        // counter 3.
        const RenameOutcome outcome =
            RenameOneFile(folder, i, oldName, rule, platform::localClock(),
                          platform::randomSource(), platform::fileOps());
        if (outcome.error == platform::FileError::None) {
            // The host gets the zero-based row of the chosen list, or -1 in unchosen mode, where
            // the file has no such row.
            host_.fileRenamed(chosenMode ? i - 1 : -1, oldName, outcome.newName);
        } else {
            report.add(oldName, outcome.error);
        }
        // Counts files handled, failed ones included, so the bar is full after the last.
        ui_->renameProgressBar->setValue(i);
    }
    // Shown while the bar is still in place; ApplyRename restores the label only after this
    // returns.
    platform::ShowMessage(this, report.completionText(QStringLiteral("更名已完成！")));
}

}  // namespace fileops
