/*
 * Offers two choices and runs the matching window modally as its own child. When that window's
 * exec returns, the chooser rejects itself, which ends its own exec too.
 */
#include "conversion/conversion_chooser.h"

#include "conversion/format_window.h"
#include "conversion/size_window.h"
#include "ui_conversion_chooser.h"

namespace conversion {

ConversionChooser::ConversionChooser(BatchHost& host, QWidget* parent)
    : FixedWindow(parent, kOuterSize), host_(host), ui_(std::make_unique<Ui::ConversionChooser>()) {
    ui_->setupUi(this);
    connect(ui_->formatChoiceRadio, &QRadioButton::clicked, this,
            &ConversionChooser::openFormatWindow);
    connect(ui_->sizeChoiceRadio, &QRadioButton::clicked, this, &ConversionChooser::openSizeWindow);
    connect(ui_->chooserCloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
ConversionChooser::~ConversionChooser() = default;

void ConversionChooser::openFormatWindow() {
    {
        // The inner block destroys this window before reject() closes its parent.
        FormatWindow window(host_, this);
        window.exec();
    }
    reject();
}

void ConversionChooser::openSizeWindow() {
    {
        SizeWindow window(host_, this);
        window.exec();
    }
    reject();
}

}  // namespace conversion
