#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/random.h"

namespace fileops {

// Where the addition goes in the base name.
enum class Placement { AppendEnd, Prepend, Replace };
// What happens to the extension.
enum class ExtensionMode { Append, Change, Clear };

// The settings of the rename window, as its controls hold them.
struct RenameRule {
    bool charsTicked = false;
    QString chars;  // the text of the characters box, untrimmed
    bool date = false;
    bool time = false;
    bool counter = false;
    bool random = false;
    Placement placement = Placement::AppendEnd;
    ExtensionMode extensionMode = ExtensionMode::Append;
    QString extensionText;  // the text of the extension box, untrimmed
};

// True when the rule would change nothing that the user asked for: no
// characters typed (whether or not their box is ticked), no extension text, no
// date, time, counter or random number, and the extension not cleared.
bool RuleIsEmpty(const RenameRule& rule);

// The addition for the file at position (1-based) in the target list: the
// trimmed characters, the date (year, month, day without leading zeros), the
// time (hour, minute, second likewise), the position, and a random number from
// 100000 to 999999, each where ticked, in that order. The date and the time
// come from one reading of clock, taken only when either is ticked.
QString BuildAddition(const RenameRule& rule, int position, platform::Clock& clock,
                      platform::RandomSource& random);

// A new name before the search for a free one.
struct NewName {
    QString base;
    QString extension;  // with its dot, or empty
    QString name() const { return base + extension; }
};

// The new base name and extension of oldName under rule with this addition.
NewName ApplyRule(const RenameRule& rule, const QString& oldName, const QString& addition);

// Whether name can be a file name in a folder: not empty, no "/" or NUL, and
// not "." or "..". Other names would move the file elsewhere or name no file.
bool IsUsableName(const QString& name);

// The first name base + digits... + extension that exists() calls free: while
// the whole name is taken, a random number from 100 to 999 is appended to the
// base. exists() gets bare names; the caller resolves them in its folder. A
// name that is taken by the file being renamed counts as taken too. Gives up
// (nullopt) after kFreeNameTries numbers, which no real folder comes near.
inline constexpr int kFreeNameTries = 1000;
std::optional<NewName> FreeName(NewName name,
                                const std::function<bool(const QString& name)>& exists,
                                platform::RandomSource& random);

}  // namespace fileops
