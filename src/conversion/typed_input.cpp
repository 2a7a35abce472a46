/*
 * Drops unwanted characters by filtering the box's events before the box sees them. The
 * constructor makes the object a child of the box, which ties their lifetimes and lets InputModeOf
 * find it among the box's direct children.
 */
#include "conversion/typed_input.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace conversion {

TypedInputMode::TypedInputMode(QLineEdit* box) : QObject(box) {
    box->installEventFilter(this);
}

bool TypedInputMode::IsDigitsText(const QString& text) {
    for (const QChar c : text) {
        if (!(c >= u'0' && c <= u'9') && c != u'-') return false;
    }
    return true;
}

bool TypedInputMode::eventFilter(QObject* watched, QEvent* event) {
    if (!digitsOnly_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shortcuts (paste and the like) and control keys pass.
        const bool printable = !text.isEmpty() && text.front().isPrint();
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        // Returning true eats the key press, so the box never receives it.
        if (printable && !command && !IsDigitsText(text)) return true;
    } else if (event->type() == QEvent::InputMethod) {
        auto* input = static_cast<QInputMethodEvent*>(event);
        if (!IsDigitsText(input->commitString())) {
            // One wrong character, as in "12a", drops the whole commit; the event itself still
            // reaches the box, with its composing text.
            input->setCommitString(QString());
        }
    }
    return QObject::eventFilter(watched, event);
}

TypedInputMode* InputModeOf(QLineEdit* box) {
    return box->findChild<TypedInputMode*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace conversion
