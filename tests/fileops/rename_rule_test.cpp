// The rename rule: the addition, the new base name and extension, the rule
// check and the search for a free name, with clock, random numbers and the
// existence test fixed by the test.
#include "fileops/rename_rule.h"

#include <gtest/gtest.h>

#include <QSet>

#include "../support/qt_print.h"
#include "support/scripted_services.h"

namespace {

using fileops::ExtensionMode;
using fileops::Placement;
using fileops::RenameRule;
using platform::LocalTime;

// The extension settings stay at their defaults, so such a rule changes the base name alone.
RenameRule Chars(const QString& text, Placement placement = Placement::AppendEnd) {
    RenameRule rule;
    rule.charsTicked = true;
    rule.chars = text;
    rule.placement = placement;
    return rule;
}
// No part of the addition is ticked, so the base name stays as it was and the extension is all
// that can change.
RenameRule Extension(const QString& text, ExtensionMode mode) {
    RenameRule rule;
    rule.extensionText = text;
    rule.extensionMode = mode;
    return rule;
}
// The four flags come in the order in which their parts appear in the name: date, time, counter,
// random. Calls pass bare true and false, so a swapped pair would compile and test another part.
RenameRule Ticked(bool date, bool time, bool counter, bool random,
                  Placement placement = Placement::AppendEnd) {
    RenameRule rule;
    rule.date = date;
    rule.time = time;
    rule.counter = counter;
    rule.random = random;
    rule.placement = placement;
    return rule;
}

// The rows are filled by position, so the order of the fields matters. A row that needs taken
// names or drawn numbers must also spell out the position and the time before them.
struct RuleCase {
    const char* what;
    RenameRule rule;
    QString oldName;
    QString expected;
    // The number the counter part prints, counted from 1.
    int position = 1;
    // Month, day, hour, minute and second all have one digit, which shows that nothing is padded:
    // the date gives 202635 and the time 957.
    LocalTime now{2026, 3, 5, 9, 5, 7};
    QStringList taken{};      // names that exist in the folder
    std::deque<int> drawn{};  // the random source's answers
};

class RenameRuleTable : public ::testing::TestWithParam<RuleCase> {};

// Runs the three steps of a rename without a disk: build the addition, apply the rule to the old
// name, then look for a free name among the taken ones.
TEST_P(RenameRuleTable, GivesTheNewName) {
    const RuleCase& c = GetParam();
    platform::ScriptedClock clock;
    clock.readings = {c.now};
    platform::ScriptedRandom random;
    random.answers = c.drawn;
    const QSet<QString> taken(c.taken.begin(), c.taken.end());
    // The addition is built before the search because both draw from the same random source: a
    // ticked random part takes the first scripted number, and the search takes those after it.
    const QString addition = fileops::BuildAddition(c.rule, c.position, clock, random);
    const auto free = fileops::FreeName(
        fileops::ApplyRule(c.rule, c.oldName, addition),
        [&](const QString& name) { return taken.contains(name); }, random);
    // The value is read just below, which is undefined for an empty optional, so the test has to
    // stop here.
    ASSERT_TRUE(free.has_value());
    EXPECT_EQ(free->name(), c.expected) << c.what;
    // A number left over means the name was accepted with fewer draws than the row expects, for
    // instance because a taken name was not noticed.
    EXPECT_TRUE(random.answers.empty()) << c.what << ": every scripted number drawn";
}

// The row using this has position 7 and the default time: x, 202635, 957, 7 and 123456 are joined
// in that order, and p.jpg becomes px2026359577123456.jpg.
RenameRule AllParts() {
    RenameRule rule = Ticked(true, true, true, true);
    rule.charsTicked = true;
    rule.chars = "x";
    return rule;
}
RenameRule Unticked(const QString& typed) {
    RenameRule rule;
    rule.chars = typed;  // typed, then its box unticked: passes the check, adds nothing
    return rule;
}

// In "taken twice" the digits pile up: 1.jpg is taken, 482 gives 1482.jpg, also taken, and 117 is
// added to that name, not to the first one, giving 1482117.jpg. Trimming removes plain and
// ideographic spaces at both ends but leaves a tab. An extension may be typed with or without its
// dot, and only the last dot of the old name separates the extension.
INSTANTIATE_TEST_SUITE_P(
    Examples, RenameRuleTable,
    ::testing::Values(
        RuleCase{"prepend", Chars("x", Placement::Prepend), "photo.jpg", "xphoto.jpg"},
        RuleCase{"append", Chars("x"), "photo.jpg", "photox.jpg"},
        RuleCase{"replace", Chars("new", Placement::Replace), "photo.jpg", "new.jpg"},
        RuleCase{"extension appended", Extension("bak", ExtensionMode::Append), "photo.jpg",
                 "photo.jpgbak"},
        RuleCase{"extension changed", Extension("png", ExtensionMode::Change), "photo.jpg",
                 "photo.png"},
        RuleCase{"extension with its dot", Extension(".png", ExtensionMode::Change), "photo.jpg",
                 "photo.png"},
        RuleCase{"no extension before", Extension("png", ExtensionMode::Change), "scan",
                 "scan.png"},
        RuleCase{"extension cleared", Extension("", ExtensionMode::Clear), "photo.jpg", "photo"},
        RuleCase{"cleared despite text", Extension("png", ExtensionMode::Clear), "photo.jpg",
                 "photo"},
        RuleCase{"several dots", Chars("x"), "a.b.c.jpg", "a.b.cx.jpg"},
        RuleCase{"counter 1", Ticked(false, false, true, false, Placement::Replace), "a.jpg",
                 "1.jpg", 1},
        RuleCase{"counter 2 keeps its extension",
                 Ticked(false, false, true, false, Placement::Replace), "b.png", "2.png", 2},
        RuleCase{"counter 3", Ticked(false, false, true, false, Placement::Replace), "c.jpg",
                 "3.jpg", 3},
        RuleCase{"counter name taken",
                 Ticked(false, false, true, false, Placement::Replace),
                 "a.jpg",
                 "1482.jpg",
                 1,
                 {2026, 3, 5, 9, 5, 7},
                 {"1.jpg"},
                 {482}},
        RuleCase{"taken twice",
                 Ticked(false, false, true, false, Placement::Replace),
                 "a.jpg",
                 "1482117.jpg",
                 1,
                 {2026, 3, 5, 9, 5, 7},
                 {"1.jpg", "1482.jpg"},
                 {482, 117}},
        RuleCase{"spaces trimmed, inner kept", Chars(" \u3000x y\u3000 "), "photo.jpg",
                 "photox y.jpg"},
        RuleCase{"tab kept", Chars("\tx"), "photo.jpg", "photo\tx.jpg"},
        RuleCase{"extension text trimmed", Extension("\u3000png ", ExtensionMode::Change),
                 "photo.jpg", "photo.png"},
        RuleCase{"date 5 March", Ticked(true, false, false, false), "photo.jpg", "photo202635.jpg"},
        RuleCase{"date 12 November",
                 Ticked(true, false, false, false),
                 "photo.jpg",
                 "photo20261112.jpg",
                 1,
                 {2026, 11, 12, 0, 0, 0}},
        RuleCase{"time 9:05:07", Ticked(false, true, false, false), "photo.jpg", "photo957.jpg"},
        RuleCase{"time 10:00:00",
                 Ticked(false, true, false, false),
                 "photo.jpg",
                 "photo1000.jpg",
                 1,
                 {2026, 1, 1, 10, 0, 0}},
        RuleCase{"random",
                 Ticked(false, false, false, true),
                 "photo.jpg",
                 "photo123456.jpg",
                 1,
                 {2026, 3, 5, 9, 5, 7},
                 {},
                 {123456}},
        RuleCase{"all parts in order",
                 AllParts(),
                 "p.jpg",
                 "px2026359577123456.jpg",
                 7,
                 {2026, 3, 5, 9, 5, 7},
                 {},
                 {123456}},
        RuleCase{"unchanged name finds the file itself",
                 Unticked("abc"),
                 "a.jpg",
                 "a482.jpg",
                 1,
                 {2026, 3, 5, 9, 5, 7},
                 {"a.jpg"},
                 {482}},
        RuleCase{"same extension finds the file itself",
                 Extension("jpg", ExtensionMode::Change),
                 "photo.jpg",
                 "photo482.jpg",
                 1,
                 {2026, 3, 5, 9, 5, 7},
                 {"photo.jpg"},
                 {482}},
        RuleCase{"other case is another name here",
                 Extension("JPG", ExtensionMode::Change),
                 "photo.jpg",
                 "photo.JPG",
                 1,
                 {2026, 3, 5, 9, 5, 7},
                 {"photo.jpg"}}));

// A clock that moves on at every reading, across a second, a minute, an hour and
// a day: each name's date and time are one moment, the next name's the next one.
TEST(RenameRule, DateAndTimeOfOneNameComeFromOneReading) {
    // The additions are compared as whole strings, so a wrong order of the parts or a padded digit
    // shows up as well.
    struct Case {
        const char* what;
        bool date, time;
        QStringList additions;  // for positions 1 and 2
        // Clock readings over both names: 2 means one for each name, 0 means the clock is not read
        // when neither part is ticked.
        int readings;
    };
    // The first name reads 23:59:59 on 31 December 2026, giving 20261231 and 235959. The second
    // reads midnight of 1 January 2027, giving 202711 and 000.
    const Case cases[] = {
        {"date and time", true, true, {"20261231235959", "202711000"}, 2},
        {"date alone", true, false, {"20261231", "202711"}, 2},
        {"time alone", false, true, {"235959", "000"}, 2},
        {"neither", false, false, {"", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScriptedClock clock;
        // There are more readings than a correct run uses. If date and time were read separately,
        // the first name would join 20261231 with the 000 of the next day, and the comparison
        // would fail.
        clock.readings = {{2026, 12, 31, 23, 59, 59}, {2027, 1, 1, 0, 0, 0}, {2027, 1, 1, 0, 0, 1},
                          {2027, 1, 1, 0, 0, 2},      {2027, 1, 1, 0, 0, 3}, {2027, 1, 1, 0, 0, 4}};
        platform::ScriptedRandom random;
        // The counter is unticked, so the two positions leave no trace in the additions.
        const RenameRule rule = Ticked(c.date, c.time, false, false);
        QStringList additions;
        for (int position : {1, 2})
            additions << fileops::BuildAddition(rule, position, clock, random);
        EXPECT_EQ(additions, c.additions);
        EXPECT_EQ(clock.nowCalls, c.readings);
    }
}

TEST(RenameRule, RandomRangesAreTheSpecifiedOnes) {
    platform::ScriptedClock clock;
    platform::ScriptedRandom random;
    // The first number is the random part and makes a500000.jpg, which the test below reports as
    // taken. The second is the set of digits the search then appends, giving a500000321.jpg.
    random.answers = {500000, 321};
    const auto free = fileops::FreeName(
        fileops::ApplyRule(
            Ticked(false, false, false, true), "a.jpg",
            fileops::BuildAddition(Ticked(false, false, false, true), 1, clock, random)),
        [](const QString& name) { return name == "a500000.jpg"; }, random);
    ASSERT_TRUE(free.has_value());
    EXPECT_EQ(free->name(), "a500000321.jpg");
    // Both entries are indexed next, so their number must hold first. A third draw would mean that
    // the search went on past a free name.
    ASSERT_EQ(random.ranges.size(), 2u);
    // The random part has six digits and the search adds three. Both ranges start at a number of
    // full length, so the width of what is added does not vary.
    EXPECT_EQ(random.ranges[0], std::make_pair(100000, 999999));
    EXPECT_EQ(random.ranges[1], std::make_pair(100, 999));
}

// Every candidate is reported as taken, so the search has to stop after a limited number of tries
// and return an empty optional. An unlimited search would hang here.
TEST(RenameRule, FreeNameGivesUpOnAFolderThatTakesEveryName) {
    platform::ScriptedRandom random;
    // The name is passed in two pieces, the base and the extension with its dot, because the
    // digits go between them.
    const auto free = fileops::FreeName(
        {"a", ".jpg"}, [](const QString&) { return true; }, random);
    EXPECT_FALSE(free.has_value());
}

TEST(RenameRule, RuleCheck) {
    struct Case {
        const char* what;
        RenameRule rule;
        bool empty;
    };
    // Typed characters count as a condition even when their box is unticked. Such a rule passes
    // the check although it adds nothing, and the rename then finds the file's own name taken and
    // appends digits.
    RenameRule untickedChars;
    untickedChars.chars = "x";
    // A tick alone is not enough: the text is blank once plain and ideographic spaces are trimmed.
    RenameRule tickedBlank = Chars(" \u3000 ");
    // Clearing the extension is a condition in itself and needs no text, while appending or
    // changing needs some that is not blank.
    const Case cases[] = {
        {"as the window opens", RenameRule{}, true},
        {"only spaces typed, box ticked", tickedBlank, true},
        {"blank extension text", Extension("  ", ExtensionMode::Change), true},
        {"characters typed, box unticked", untickedChars, false},
        {"extension text", Extension("png", ExtensionMode::Append), false},
        {"extension cleared", Extension("", ExtensionMode::Clear), false},
        {"date", Ticked(true, false, false, false), false},
        {"time", Ticked(false, true, false, false), false},
        {"counter", Ticked(false, false, true, false), false},
        {"random", Ticked(false, false, false, true), false},
    };
    for (const Case& c : cases) EXPECT_EQ(fileops::RuleIsEmpty(c.rule), c.empty) << c.what;
}

TEST(RenameRule, UsableNames) {
    // Only the exact names "." and ".." are special. A leading dot, three dots, inner spaces and
    // characters beyond ASCII are all accepted.
    for (const QString name : {"a.jpg", ".hidden", "...", "a b", "照片.jpg"}) {
        EXPECT_TRUE(fileops::IsUsableName(name)) << name.toStdString();
    }
    // A slash is refused wherever it stands. The NUL is added as a QChar because a plain string
    // literal would end at it, and the test would then check just "a".
    for (const QString& name : {QString(), QString("."), QString(".."), QString("../a.jpg"),
                                QString("a/b.jpg"), QString("/etc"), QString("a") + QChar(u'\0')}) {
        EXPECT_FALSE(fileops::IsUsableName(name)) << name.toStdString();
    }
}

}  // namespace
