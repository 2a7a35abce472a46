#pragma once

#include <QDialog>
#include <memory>

#include "fileops/rename_rule.h"

class BatchHost;

namespace Ui {
class RenameWindow;
}

namespace fileops {

// The batch rename window: collects a rule, applies it to the operation targets
// and shows the outcome. Its form is rename_window.ui; the renaming itself is
// RenameOneFile. Modal, fixed size, nothing kept between openings.
class RenameWindow : public QDialog {
    Q_OBJECT

  public:
    // The window's whole frame, title bar included.
    static constexpr QSize kFrameSize{357, 306};

    explicit RenameWindow(BatchHost& host, QWidget* parent = nullptr);
    ~RenameWindow() override;

    // The rule as the controls hold it now.
    RenameRule currentRule() const;
    // Click on "更改": checks the rule, asks, renames every target.
    void ApplyRename();

    // The whole form, for tests only.
    Ui::RenameWindow& form() { return *ui_; }

  private:
    void renameAll(const QStringList& targets);

    BatchHost& host_;
    std::unique_ptr<Ui::RenameWindow> ui_;
};

}  // namespace fileops
