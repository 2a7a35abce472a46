#pragma once

#include <memory>

#include "conversion/fixed_window.h"
#include "conversion/format_step.h"

class BatchHost;

namespace Ui {
class FormatWindow;
}

namespace conversion {

// Converts the operation's targets into JPEG (with a quality), PNG, BMP or TIFF
// files in an output folder.
class FormatWindow : public FixedWindow {
    Q_OBJECT

  public:
    static constexpr QSize kOuterSize{357, 306};

    FormatWindow(BatchHost& host, QWidget* parent);
    ~FormatWindow() override;

    Ui::FormatWindow& form() { return *ui_; }

    // The conversion run of the convert button.
    void RunConversion();

  private:
    void browse();
    void setQualityEnabled(bool enabled);
    void onSliderMoved(int position);
    void onQualityTextChanged();
    OutputFormat chosenFormat() const;

    BatchHost& host_;
    std::unique_ptr<Ui::FormatWindow> ui_;
};

}  // namespace conversion
