#pragma once

#include <memory>

#include "conversion/fixed_window.h"

class BatchHost;
class QLineEdit;

namespace Ui {
class SizeWindow;
}

namespace conversion {

class TypedInputMode;

// Resizes the operation's targets by a percentage or to a fixed size and writes
// them into an output folder in their own format family.
class SizeWindow : public FixedWindow {
    Q_OBJECT

  public:
    static constexpr QSize kOuterSize{357, 306};

    SizeWindow(BatchHost& host, QWidget* parent);
    ~SizeWindow() override;

    Ui::SizeWindow& form() { return *ui_; }

    // The size conversion run of the convert button.
    void RunConversion();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void browse();
    void setPercentMode(bool percent);
    void onPercentChanged(QLineEdit* box, QLineEdit* other);
    void onSizeFocused(bool widthFocused);
    void onSizeChanged(QLineEdit* box, QString& saved);

    BatchHost& host_;
    std::unique_ptr<Ui::SizeWindow> ui_;
    TypedInputMode* widthInput_ = nullptr;
    TypedInputMode* heightInput_ = nullptr;
};

}  // namespace conversion
