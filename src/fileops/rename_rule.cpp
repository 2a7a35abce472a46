/*
 * Works out a file's new name in separate steps: BuildAddition makes the text to insert, ApplyRule
 * combines it with the old name, IsUsableName checks the result and FreeName extends it until it
 * is not taken. Nothing here touches the disk or keeps state; time, random numbers and the
 * existence test are passed in.
 */
#include "fileops/rename_rule.h"

#include "core/qt_text.h"

namespace fileops {

bool RuleIsEmpty(const RenameRule& rule) {
    // Append and Change without extension text count as nothing to do, because ApplyRule then
    // keeps the old extension. Clear acts without any text, so it is tested by its mode.
    return core::Trim(rule.chars).isEmpty() && core::Trim(rule.extensionText).isEmpty() &&
           !rule.date && !rule.time && !rule.counter && !rule.random &&
           rule.extensionMode != ExtensionMode::Clear;
}

QString BuildAddition(const RenameRule& rule, int position, platform::Clock& clock,
                      platform::RandomSource& random) {
    QString addition;
    if (rule.charsTicked) addition += core::Trim(rule.chars);
    // One reading for date and time alike: a second, minute or day turning over while the
    // parts are written cannot mix two moments into a stamp that never was.
    const platform::LocalTime now = rule.date || rule.time ? clock.now() : platform::LocalTime{};
    // Without padding, 7 March 2024 gives "202437", and 09:05:03 below gives "953".
    if (rule.date) {
        addition += QString::number(now.year);
        addition += QString::number(now.month);
        addition += QString::number(now.day);
    }
    if (rule.time) {
        addition += QString::number(now.hour);
        addition += QString::number(now.minute);
        addition += QString::number(now.second);
    }
    if (rule.counter) addition += QString::number(position);
    if (rule.random) addition += QString::number(random.between(100000, 999999));
    return addition;
}

NewName ApplyRule(const RenameRule& rule, const QString& oldName, const QString& addition) {
    const core::QNameParts old = core::SplitExtension(oldName);
    NewName result;
    // With nothing to add the base stays, even under Replace, which would otherwise leave an empty
    // base.
    if (addition.isEmpty()) {
        result.base = old.base;
    } else {
        // For "photo.jpg" and the addition "7", the three placements give "photo7.jpg",
        // "7photo.jpg" and "7.jpg".
        switch (rule.placement) {
            case Placement::AppendEnd:
                result.base = old.base + addition;
                break;
            case Placement::Prepend:
                result.base = addition + old.base;
                break;
            case Placement::Replace:
                result.base = addition;
                break;
        }
    }
    const QString extensionText = core::Trim(rule.extensionText);
    // Clear is decided first, so text left in the extension box has no effect on it.
    if (rule.extensionMode == ExtensionMode::Clear) {
        result.extension.clear();
    } else if (extensionText.isEmpty()) {
        result.extension = old.extension;
    } else if (rule.extensionMode == ExtensionMode::Append) {
        // Joined exactly as typed: "bak" turns ".jpg" into ".jpgbak", while ".bak" gives
        // ".jpg.bak". Change, below, supplies a missing dot, so "png" and ".png" both give ".png".
        result.extension = old.extension + extensionText;
    } else {
        result.extension = extensionText.startsWith(QLatin1Char('.'))
                               ? extensionText
                               : QStringLiteral(".") + extensionText;
    }
    return result;
}

bool IsUsableName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

std::optional<NewName> FreeName(NewName name,
                                const std::function<bool(const QString& name)>& exists,
                                platform::RandomSource& random) {
    // The digits pile up: a taken "a.txt" may become "a123.txt" and then "a123456.txt". The limit
    // is tested after exists(), so the name with the last number added is still tried.
    for (int tries = 0; exists(name.name()); ++tries) {
        if (tries == kFreeNameTries) return std::nullopt;
        name.base += QString::number(random.between(100, 999));
    }
    return name;
}

}  // namespace fileops
