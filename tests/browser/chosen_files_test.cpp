// The rules of the list of chosen files, without a window.
#include "browser/chosen_files.h"

#include <gtest/gtest.h>

#include <functional>

#include "../support/qt_print.h"

namespace {

// The order of the table matters, since one list passes through all steps. Add answers 1 when the
// name went in and 0 when it was refused as empty or already present; Find and Remove answer the
// row, or -1 when there is none.
TEST(ChosenFilesTest, RulesStepByStep) {
    // Each step acts on the list the earlier steps left and states what it answers
    // and the rows afterwards.
    struct Step {
        const char* what;
        std::function<int(ChosenFiles&)> act;  // the step's answer
        int answer;
        QStringList rows;
    };
    const Step steps[] = {
        {"add a", [](ChosenFiles& c) { return int(c.Add("a.jpg")); }, 1, {"a.jpg"}},
        {"add b", [](ChosenFiles& c) { return int(c.Add("b.jpg")); }, 1, {"a.jpg", "b.jpg"}},
        {"a twice", [](ChosenFiles& c) { return int(c.Add("a.jpg")); }, 0, {"a.jpg", "b.jpg"}},
        {"empty name", [](ChosenFiles& c) { return int(c.Add("")); }, 0, {"a.jpg", "b.jpg"}},
        {"case differs",
         [](ChosenFiles& c) { return int(c.Add("A.jpg")); },
         1,
         {"a.jpg", "b.jpg", "A.jpg"}},
        {"find A", [](ChosenFiles& c) { return c.Find("A.jpg"); }, 2, {"a.jpg", "b.jpg", "A.jpg"}},
        {"find none",
         [](ChosenFiles& c) { return c.Find("c.jpg"); },
         -1,
         {"a.jpg", "b.jpg", "A.jpg"}},
        {"remove a", [](ChosenFiles& c) { return c.Remove("a.jpg"); }, 0, {"b.jpg", "A.jpg"}},
        {"rows move up", [](ChosenFiles& c) { return c.Find("A.jpg"); }, 1, {"b.jpg", "A.jpg"}},
        {"remove none", [](ChosenFiles& c) { return c.Remove("a.jpg"); }, -1, {"b.jpg", "A.jpg"}},
        {"re-add goes last",
         [](ChosenFiles& c) { return int(c.Add("a.jpg")); },
         1,
         {"b.jpg", "A.jpg", "a.jpg"}},
        {"rename",
         [](ChosenFiles& c) {
             // Packs two lookups into one answer: the new name at row 0 and the old one gone give
             // 0 * 10 - 1 = -1.
             c.Rename(0, "z.jpg");
             return c.Find("z.jpg") * 10 + c.Find("b.jpg");
         },
         -1,
         {"z.jpg", "A.jpg", "a.jpg"}},
        // A rename onto a name another row holds: the name finds its topmost row,
        // and the rows keep finding theirs once that one goes.
        {"rename onto a twin",
         [](ChosenFiles& c) {
             // Row 2 held a.jpg. Now z.jpg stands in rows 0 and 2 and must be found at 0, while
             // a.jpg is gone: 0 * 10 - 1 = -1. Finding the lower twin would give 19.
             c.Rename(2, "z.jpg");
             return c.Find("z.jpg") * 10 + c.Find("a.jpg");
         },
         -1,
         {"z.jpg", "A.jpg", "z.jpg"}},
        {"twin's first goes",
         [](ChosenFiles& c) { return c.Remove("z.jpg") * 10 + c.Find("z.jpg"); },
         1,
         {"A.jpg", "z.jpg"}},
        {"count", [](ChosenFiles& c) { return c.count(); }, 2, {"A.jpg", "z.jpg"}},
        {"clear",
         [](ChosenFiles& c) {
             // Clearing must empty the lookup by name as well as the rows, or Find would still
             // answer an old row.
             c.Clear();
             return c.Find("A.jpg");
         },
         -1,
         {}},
    };
    ChosenFiles chosen;
    for (const Step& s : steps) {
        EXPECT_EQ(s.act(chosen), s.answer) << s.what;
        EXPECT_EQ(chosen.names(), s.rows) << s.what;
        for (int row = 0; row < chosen.count(); ++row) {
            EXPECT_EQ(chosen.at(row), s.rows[row]) << s.what;
        }
    }
    // The last step cleared the list, so even row 0 is out of range and yields an empty string.
    EXPECT_EQ(chosen.at(0), QString()) << "a row that does not exist";
}

TEST(ChosenFilesTest, RemovingRowsTakesThemTopToBottom) {
    const QStringList start = {"a", "b", "c", "d", "e"};
    struct Case {
        // Row numbers may come in any order, repeat or lie outside the list, and they mean the
        // rows as they were before the call. {4, 1, 3} gives b, d, e although taking b moves d up;
        // {2, 2, 7, -1} removes c once and ignores the rest.
        QList<int> rows;
        QStringList removed;
        QStringList left;
    } cases[] = {
        {{}, {}, start},
        {{0}, {"a"}, {"b", "c", "d", "e"}},
        {{4, 1, 3}, {"b", "d", "e"}, {"a", "c"}},
        {{2, 2, 7, -1}, {"c"}, {"a", "b", "d", "e"}},
        {{0, 1, 2, 3, 4}, start, {}},
    };
    for (const Case& c : cases) {
        ChosenFiles chosen;
        for (const QString& name : start) chosen.Add(name);
        EXPECT_EQ(chosen.RemoveRows(c.rows), c.removed);
        EXPECT_EQ(chosen.names(), c.left);
        // The rows left behind move up, and lookups must follow: after row 0 is removed, b is
        // found at 0 instead of 1.
        for (int row = 0; row < chosen.count(); ++row) EXPECT_EQ(chosen.Find(c.left[row]), row);
        for (const QString& name : c.removed) EXPECT_FALSE(chosen.Contains(name));
        // Add succeeds exactly when a is no longer listed, as after {0}; after {4, 1, 3} it is
        // still there and is refused. This comes last because it may change the list.
        EXPECT_TRUE(chosen.Add("a") == !c.left.contains("a")) << "a removed name can come back";
    }
}

TEST(ChosenFilesTest, TitleCountsTheRows) {
    EXPECT_EQ(ChosenTitle(0), QStringLiteral("名称 (0)"));
    EXPECT_EQ(ChosenTitle(3), QStringLiteral("名称 (3)"));
    EXPECT_EQ(ChosenTitle(2000), QStringLiteral("名称 (2000)"));
    // The reset title carries no count, so it differs from the title for zero rows.
    EXPECT_EQ(kChosenResetTitle, QStringLiteral("名称"));
}

}  // namespace
