#pragma once

#include <memory>

#include "conversion/fixed_window.h"

class BatchHost;

namespace Ui {
class ConversionChooser;
}

namespace conversion {

// The small window that offers the two kinds of conversion. Each choice opens
// its window modally; when that window closes, the chooser closes too.
class ConversionChooser : public FixedWindow {
    Q_OBJECT

  public:
    static constexpr QSize kOuterSize{305, 120};

    ConversionChooser(BatchHost& host, QWidget* parent);
    ~ConversionChooser() override;

    Ui::ConversionChooser& form() { return *ui_; }

  private:
    void openFormatWindow();
    void openSizeWindow();

    BatchHost& host_;
    std::unique_ptr<Ui::ConversionChooser> ui_;
};

}  // namespace conversion
