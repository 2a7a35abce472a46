#pragma once

#include <QObject>

class QLineEdit;

namespace conversion {

// The input modes of an edit box: in the digits-only mode the characters typed
// into it are limited to the digits 0-9 and "-" (control keys pass; pasted text
// and text written by the program are not filtered); in the normal mode every
// typed character is taken.
class TypedInputMode : public QObject {
    Q_OBJECT

  public:
    // Watches box (which owns this object); starts in the digits-only mode.
    explicit TypedInputMode(QLineEdit* box);

    void setDigitsOnly(bool digitsOnly) { digitsOnly_ = digitsOnly; }
    bool digitsOnly() const { return digitsOnly_; }

    // Whether text typed in the digits-only mode is taken.
    static bool IsDigitsText(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool digitsOnly_ = true;
};

// The mode object of a box set up by TypedInputMode; nullptr when it has none.
TypedInputMode* InputModeOf(QLineEdit* box);

}  // namespace conversion
