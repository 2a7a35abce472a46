/*
 * Drives the dialog that converts the host's targets to one picture format. Quality box and slider
 * mirror each other: a slider move writes the box, whose handler clamps the value and sets the
 * slider with its signals blocked. The convert button settles folder and targets first, then
 * passes source and target paths to RunFilesInOrder, which runs ConvertFormatOne on workers and
 * returns the failures for the closing message.
 */
#include "conversion/format_window.h"

#include <QSignalBlocker>

#include "browser/batch_host.h"
#include "conversion/output_name.h"
#include "conversion/replaced_outputs.h"
#include "conversion/shared_steps.h"
#include "conversion/typed_input.h"
#include "core/qt_text.h"
#include "platform/dialogs.h"
#include "ui_format_window.h"

namespace conversion {

FormatWindow::FormatWindow(BatchHost& host, QWidget* parent)
    : FixedWindow(parent, kOuterSize), host_(host), ui_(std::make_unique<Ui::FormatWindow>()) {
    ui_->setupUi(this);
    new TypedInputMode(ui_->qualityEdit);

    ui_->formatStatusLabel->setText(
        StatusText(host_.operatesOnUnchosen(), QStringLiteral("图片格式")));
    ui_->formatFolderEdit->setText(host_.currentFolder());
    // The bar lies exactly over the label, because StartProgress and FinishProgress show one in
    // place of the other.
    ui_->formatProgressBar->setGeometry(ui_->formatStatusLabel->geometry());
    ui_->formatProgressBar->hide();

    connect(ui_->formatBrowseButton, &QPushButton::clicked, this, &FormatWindow::browse);
    // clicked is not raised by setChecked, so code that checks a radio button must also call
    // setQualityEnabled.
    connect(ui_->jpgRadio, &QRadioButton::clicked, this, [this] { setQualityEnabled(true); });
    for (QRadioButton* other : {ui_->pngRadio, ui_->bmpRadio, ui_->tifRadio}) {
        connect(other, &QRadioButton::clicked, this, [this] { setQualityEnabled(false); });
    }
    connect(ui_->qualitySlider, &QSlider::valueChanged, this, &FormatWindow::onSliderMoved);
    connect(ui_->qualityEdit, &QLineEdit::textChanged, this, &FormatWindow::onQualityTextChanged);
    connect(ui_->formatConvertButton, &QPushButton::clicked, this, &FormatWindow::RunConversion);
    connect(ui_->formatCloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

FormatWindow::~FormatWindow() = default;

void FormatWindow::browse() {
    ui_->formatFolderEdit->setText(
        platform::dialogs().browseFolder(this, QStringLiteral("选择要保存的文件夹")));
}

void FormatWindow::setQualityEnabled(bool enabled) {
    ui_->qualitySlider->setEnabled(enabled);
    ui_->qualityEdit->setEnabled(enabled);
}

// The user moved the slider (dragging, a key or a click step); positions set by
// the program raise nothing.
void FormatWindow::onSliderMoved(int position) {
    WriteEditText(ui_->qualityEdit, QString::number(position));
}

// 0 or less becomes "1", above 100 becomes "100"; a value in range keeps its
// text as typed. The slider then follows the box.
void FormatWindow::onQualityTextChanged() {
    // Typing 250 writes "100", which runs this handler again, nested, before WriteEditText
    // returns. 1 and 100 are both in range, so the nesting ends there.
    const int value = core::TextToInt(ui_->qualityEdit->text());
    if (value <= 0) {
        WriteEditText(ui_->qualityEdit, QStringLiteral("1"));
    } else if (value > 100) {
        WriteEditText(ui_->qualityEdit, QStringLiteral("100"));
    }
    // Without the blocker, setValue would raise valueChanged, and onSliderMoved would overwrite
    // the text as typed.
    const QSignalBlocker quiet(ui_->qualitySlider);
    // Read again from the box, since value is out of date once the text was clamped.
    ui_->qualitySlider->setValue(core::TextToInt(ui_->qualityEdit->text()));
}

OutputFormat FormatWindow::chosenFormat() const {
    if (ui_->jpgRadio->isChecked()) return OutputFormat::Jpg;
    if (ui_->pngRadio->isChecked()) return OutputFormat::Png;
    if (ui_->bmpRadio->isChecked()) return OutputFormat::Bmp;
    return OutputFormat::Tif;
}

void FormatWindow::RunConversion() {
    const std::optional<OutputFolder> folder =
        ReadOutputFolder(this, ui_->formatFolderEdit->text(), host_.currentFolder(),
                         QStringLiteral("您正在原路径下操作，这将覆盖同名文件，是否继续？"));
    if (!folder) return;
    const std::optional<TargetList> targets = CheckTargets(this, host_);
    if (!targets) return;

    // The slider holds the clamped quality, as onQualityTextChanged keeps it in step with the box.
    const FormatSettings settings{chosenFormat(), ui_->qualitySlider->value()};
    const QString currentFolder = host_.currentFolder();
    const auto n = static_cast<int>(targets->names.size());
    StartProgress(ui_->formatProgressBar, ui_->formatStatusLabel, n);
    QList<QPair<QString, QString>> paths;  // source, target
    for (const QString& name : targets->names) {
        // Converting X.JPG to JPG gives X.jpg; in the browsed folder PlacedOutputName turns that
        // back into X.JPG, so the file is re-encoded in place.
        const QString output =
            PlacedOutputName(name, FormatOutputName(name, settings.format), folder->isBrowsed);
        paths.append({core::JoinPath(currentFolder, name), folder->path + output});
    }
    // The step runs on several threads but only reads paths and settings, which outlive this
    // blocking call.
    const QList<FileFailure> failures = RunFilesInOrder(
        targets->names, paths, ui_->formatProgressBar,
        [&](int i) { return ConvertFormatOne(paths[i].first, paths[i].second, settings); });
    platform::ShowMessage(this, CompletionText(QStringLiteral("图片格式转换完成！"), failures,
                                               ReplacedOutputs(targets->names, paths, failures)));
    FinishProgress(ui_->formatProgressBar, ui_->formatStatusLabel);
}

}  // namespace conversion
