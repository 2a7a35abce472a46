#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QWidget>

// The texts of window's visible labels that a user would not see whole: their ink
// wider than the label, their line taller, or drawn over a sibling control (an edit
// box, a button, another label's text). One line per fault, naming the label; empty when all fit.
// Word-wrapped and rich-text labels are left out: their layout is the label's own.
inline QStringList TextsNotSeenWhole(const QWidget& window) {
    QStringList faults;
    const auto labels = window.findChildren<QLabel*>();
    // Where the label's glyphs land in its parent: the ink across, the line's height down (a
    // full-width colon's advance, blank on its right, may pass the label's edge unseen).
    auto textRect = [](const QLabel& label) {
        const QRect inside = label.contentsRect();
        const QRect line = label.style()->itemTextRect(
            label.fontMetrics(), inside, label.alignment(), label.isEnabled(), label.text());
        const QRect ink = label.fontMetrics().tightBoundingRect(label.text());
        const QRect drawn(line.x() + ink.left(), line.y(), ink.width(), line.height());
        return QRect(label.mapTo(label.parentWidget(), drawn.topLeft()), drawn.size());
    };
    for (const QLabel* label : labels) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty() || label->wordWrap() ||
            label->textFormat() == Qt::RichText) {
            continue;
        }
        const QRect drawn = textRect(*label);
        const QString name = QStringLiteral("%1 \"%2\" (drawn at %3,%4 %5x%6)")
                                 .arg(label->objectName(), label->text())
                                 .arg(drawn.x())
                                 .arg(drawn.y())
                                 .arg(drawn.width())
                                 .arg(drawn.height());
        if (!label->geometry().contains(drawn)) faults << name + " is cut off";
        for (const QObject* object : label->parentWidget()->children()) {
            const auto* other = qobject_cast<const QWidget*>(object);
            if (other == nullptr || other == label || !other->isVisibleTo(&window)) continue;
            if (const auto* otherLabel = qobject_cast<const QLabel*>(other)) {
                if (!otherLabel->text().isEmpty() && textRect(*otherLabel).intersects(drawn)) {
                    faults << name + " is drawn over " + otherLabel->objectName();
                }
            } else if (qobject_cast<const QLineEdit*>(other) ||
                       qobject_cast<const QAbstractButton*>(other)) {
                if (other->geometry().intersects(drawn)) {
                    faults << name + " is drawn over " + other->objectName();
                }
            }
        }
    }
    return faults;
}
