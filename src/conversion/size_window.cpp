/*
 * Keeps the percentage and fixed-size boxes of a resize window within their limits as they change,
 * then resizes the host's targets with them. A text change runs a handler that corrects the box,
 * and the fixed width and height are kept in strings that belong to the host, so a focus change
 * can bring them back. The run checks the sizes, the folder and the targets in that order and
 * stops at the first refusal, before a job is built. After that, the name, path and job lists
 * share one index per file.
 */
#include "conversion/size_window.h"

#include <QFocusEvent>

#include "browser/batch_host.h"
#include "conversion/replaced_outputs.h"
#include "conversion/shared_steps.h"
#include "conversion/size_rule.h"
#include "conversion/size_step.h"
#include "conversion/typed_input.h"
#include "core/qt_text.h"
#include "platform/dialogs.h"
#include "ui_size_window.h"

namespace conversion {

SizeWindow::SizeWindow(BatchHost& host, QWidget* parent)
    : FixedWindow(parent, kOuterSize), host_(host), ui_(std::make_unique<Ui::SizeWindow>()) {
    ui_->setupUi(this);
    // The percentage boxes stay in digits-only mode, so their mode objects need no pointer here;
    // each box owns its own.
    new TypedInputMode(ui_->widthPercentEdit);
    new TypedInputMode(ui_->heightPercentEdit);
    // These two are kept because onSizeFocused switches their mode. The boxes own them, so the
    // window must not delete them.
    widthInput_ = new TypedInputMode(ui_->widthEdit);
    heightInput_ = new TypedInputMode(ui_->heightEdit);

    ui_->sizeStatusLabel->setText(
        StatusText(host_.operatesOnUnchosen(), QStringLiteral("图片尺寸")));
    ui_->sizeFolderEdit->setText(host_.currentFolder());
    // The bar takes the exact place of the status label, which is why only one of the two is to be
    // seen at a time.
    ui_->sizeProgressBar->setGeometry(ui_->sizeStatusLabel->geometry());
    ui_->sizeProgressBar->hide();

    connect(ui_->sizeBrowseButton, &QPushButton::clicked, this, &SizeWindow::browse);
    connect(ui_->sizeCloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // clicked fires for the user's choice but not for setChecked, so code that sets a radio button
    // must call setPercentMode itself.
    connect(ui_->percentRadio, &QRadioButton::clicked, this, [this] { setPercentMode(true); });
    connect(ui_->fixedSizeRadio, &QRadioButton::clicked, this, [this] { setPercentMode(false); });
    connect(ui_->widthPercentEdit, &QLineEdit::textChanged, this,
            [this] { onPercentChanged(ui_->widthPercentEdit, ui_->heightPercentEdit); });
    connect(ui_->heightPercentEdit, &QLineEdit::textChanged, this,
            [this] { onPercentChanged(ui_->heightPercentEdit, ui_->widthPercentEdit); });
    // The host's string is passed by reference, so onSizeChanged writes straight into it.
    connect(ui_->widthEdit, &QLineEdit::textChanged, this,
            [this] { onSizeChanged(ui_->widthEdit, host_.savedWidthText()); });
    connect(ui_->heightEdit, &QLineEdit::textChanged, this,
            [this] { onSizeChanged(ui_->heightEdit, host_.savedHeightText()); });
    ui_->widthEdit->installEventFilter(this);
    ui_->heightEdit->installEventFilter(this);
    connect(ui_->sizeConvertButton, &QPushButton::clicked, this, &SizeWindow::RunConversion);
}

// Defined here because unique_ptr needs the complete Ui::SizeWindow to delete it, and the header
// only declares that type.
SizeWindow::~SizeWindow() = default;

// Focus is only observed: the event goes on to the base class, so the box still handles it.
bool SizeWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui_->widthEdit) onSizeFocused(true);
        if (watched == ui_->heightEdit) onSizeFocused(false);
    }
    return FixedWindow::eventFilter(watched, event);
}

void SizeWindow::browse() {
    ui_->sizeFolderEdit->setText(
        platform::dialogs().browseFolder(this, QStringLiteral("选择要保存的文件夹")));
}

// This only enables one pair of boxes and disables the other; RunConversion reads the mode from
// the radio button again.
void SizeWindow::setPercentMode(bool percent) {
    ui_->widthPercentEdit->setEnabled(percent);
    ui_->heightPercentEdit->setEnabled(percent);
    ui_->widthEdit->setEnabled(!percent);
    ui_->heightEdit->setEnabled(!percent);
}

// A percentage stays within 1..100; with the ratio locked the other box mirrors it.
void SizeWindow::onPercentChanged(QLineEdit* box, QLineEdit* other) {
    const int value = core::TextToInt(box->text());
    if (value <= 0) {
        WriteEditText(box, QStringLiteral("1"));
    } else if (value > 100) {
        WriteEditText(box, QStringLiteral("100"));
    }
    // The text is read again after the correction, so typing 250 leaves 100 in both boxes. The
    // comparison stops the two handlers from writing to each other once the texts agree.
    if (ui_->lockRatioCheck->isChecked() && other->text() != box->text()) {
        WriteEditText(other, box->text());
    }
}

// The focused box shows its saved text; with the ratio locked the other one shows
// the placeholder and takes any typed character.
void SizeWindow::onSizeFocused(bool widthFocused) {
    const bool locked = ui_->lockRatioCheck->isChecked();
    // With the ratio locked and the width focused, the width takes digits only and the height
    // takes anything; unlocked, both take digits only.
    widthInput_->setDigitsOnly(widthFocused || !locked);
    heightInput_->setDigitsOnly(!widthFocused || !locked);
    // A copy is taken because onSizeChanged assigns to the host's string when the box's text
    // changes.
    const QString widthText = locked && !widthFocused ? kLockedText : host_.savedWidthText();
    WriteEditText(ui_->widthEdit, widthText);
    const QString heightText = locked && widthFocused ? kLockedText : host_.savedHeightText();
    WriteEditText(ui_->heightEdit, heightText);
}

// A size of at least 1, remembered for the rest of the program's run; the
// placeholder is neither checked nor remembered.
void SizeWindow::onSizeChanged(QLineEdit* box, QString& saved) {
    // Without this return the placeholder would replace the saved number and come back at the next
    // focus.
    if (box->text() == kLockedText) return;
    // The box is read again afterwards, so typing 0 saves "1". There is no upper limit here:
    // ResizeOneFile skips a size that cannot be written.
    if (core::TextToInt(box->text()) < 1) WriteEditText(box, QStringLiteral("1"));
    saved = box->text();
}

void SizeWindow::RunConversion() {
    // Percentage is the fallback when the fixed-size button is not checked.
    const bool percent = !ui_->fixedSizeRadio->isChecked();
    if (!percent && (ui_->widthEdit->text().isEmpty() || ui_->heightEdit->text().isEmpty())) {
        platform::ShowMessage(this, QStringLiteral("宽度和高度不能为空！"));
        return;
    }
    const std::optional<OutputFolder> folder =
        ReadOutputFolder(this, ui_->sizeFolderEdit->text(), host_.currentFolder(),
                         QStringLiteral("您正在原路径下操作，这将覆盖原图片，是否继续？"));
    if (!folder) return;
    const std::optional<TargetList> targets = CheckTargets(this, host_);
    if (!targets) return;

    // Settings and folders are read once before the jobs are built, so every file gets the same
    // ones.
    const SizeSettings settings =
        ReadSizeSettings(percent, ui_->widthPercentEdit->text(), ui_->heightPercentEdit->text(),
                         ui_->widthEdit->text(), ui_->heightEdit->text());
    const QString currentFolder = host_.currentFolder();
    const QString scratchFolder = host_.scratchFolder();
    const auto n = static_cast<int>(targets->names.size());
    StartProgress(ui_->sizeProgressBar, ui_->sizeStatusLabel, n);
    QList<ResizeJob> jobs;
    QList<QPair<QString, QString>> paths;  // source, target
    for (const QString& name : targets->names) {
        jobs.append({core::JoinPath(currentFolder, name), name, folder->path, scratchFolder,
                     folder->isBrowsed});
        // Appended in step with jobs, so that index i means the same file in names, paths and
        // jobs.
        paths.append({jobs.back().source, OutputPathOf(jobs.back())});
    }
    // The lambda holds jobs and settings by reference, so both must outlive the run.
    const QList<FileFailure> failures =
        RunFilesInOrder(targets->names, paths, ui_->sizeProgressBar,
                        [&](int i) { return ResizeOneFile(jobs[i], settings); });
    platform::ShowMessage(this, CompletionText(QStringLiteral("图片尺寸转换完成！"), failures,
                                               ReplacedOutputs(targets->names, paths, failures)));
    FinishProgress(ui_->sizeProgressBar, ui_->sizeStatusLabel);
}

}  // namespace conversion
