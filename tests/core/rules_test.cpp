/*
 * Pins down the text and path rules of the core library with tables of input and expected output.
 * The text rules trim spaces and read integers, treating full-width characters like their ordinary
 * forms; the path rules split, join and expand names purely as strings, with no file needing to
 * exist. Each test walks its own table and shares no state with the others, so a new edge case is
 * one more row.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/paths.h"
#include "core/text_rules.h"

namespace {

TEST(CoreRules, TrimRemovesOrdinaryAndFullWidthSpacesOnly) {
    struct Case {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {" \u3000x y\u3000 ", "x y"},
        {"\u3000\u3000中 文\u3000", "中 文"},
        {"\tx\n", "\tx\n"},
        {" \tx\t ", "\tx\t"},
        {"a\u3000b", "a\u3000b"},
    };
    // Tabs and newlines are not trimmed and also stop the trimming: in " \tx\t " only the outer
    // spaces go. Spaces inside the text stay, whichever width they have.
    for (const Case& c : cases) EXPECT_EQ(core::Trim(c.text), c.trimmed) << c.text;
}

TEST(CoreRules, TextToIntFoldsFullWidthAndReadsLeadingDigits) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"80", 80},
        {"080", 80},
        {"-3", -3},
        {"+7", 7},
        {"12px", 12},
        {"１２３", 123},
        {"－５", -5},
        {"＋５", 5},
        {"1２3", 123},
        {" 5", 0},
        {"5 6", 5},
        {"--5", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"２５０％", 250},
    };
    // Reading stops at the first character that is not a digit, and no digits at all gives 0.
    // Unlike atoi, a leading space is not skipped, so " 5" is 0 and callers must trim first if
    // they want 5. Values beyond the range of int are clamped to its ends instead of wrapping.
    for (const Case& c : cases) EXPECT_EQ(core::TextToInt(c.text), c.value) << c.text;
}

TEST(CoreRules, NamesSplitAtTheLastDot) {
    struct Case {
        const char* name;
        const char* base;
        const char* extension;
    } cases[] = {
        {"photo.jpg", "photo", ".jpg"},
        {"a.b.c.jpg", "a.b.c", ".jpg"},
        {"a.b.gif", "a.b", ".gif"},
        {"scan", "scan", ""},
        {".png", "", ".png"},
        {"trailing.", "trailing", "."},
        {"", "", ""},
        {"照片.JPG", "照片", ".JPG"},
    };
    for (const Case& c : cases) {
        // The dot belongs to the extension, so base and extension joined give back the name:
        // "trailing." splits into "trailing" and ".". A name that starts with its only dot, such
        // as ".png", has an empty base.
        const core::NameParts parts = core::SplitExtension(c.name);
        EXPECT_EQ(parts.base, c.base) << c.name;
        EXPECT_EQ(parts.extension, c.extension) << c.name;
        EXPECT_EQ(core::BaseName(c.name), c.base) << c.name;
    }
}

TEST(CoreRules, PathsJoinAndSplitWithOneSlash) {
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {"/", "a.jpg", "/a.jpg"},
        {"/home/u", "a.jpg", "/home/u/a.jpg"},
        {"/home/u/", "a.jpg", "/home/u/a.jpg"},
        {"rel", "a b.png", "rel/a b.png"},
    };
    // A slash is added only when the folder does not already end in one, so the root gives
    // "/a.jpg" and not "//a.jpg".
    for (const Case& c : cases) EXPECT_EQ(core::JoinPath(c.folder, c.name), c.path);

    struct Split {
        const char* path;
        const char* folder;
        const char* file;
    } splits[] = {
        {"/home/u/a.jpg", "/home/u", "a.jpg"},
        {"/a.jpg", "/", "a.jpg"},
        {"a.jpg", ".", "a.jpg"},
        {"dir/", "dir", ""},
    };
    // A bare name lies in ".", and a file directly under the root keeps "/" as its folder instead
    // of an empty string. A path ending in a slash has an empty file name.
    for (const Split& s : splits) {
        EXPECT_EQ(core::FolderOf(s.path), s.folder) << s.path;
        EXPECT_EQ(core::FileNameOf(s.path), s.file) << s.path;
    }

    struct Trailing {
        const char* typed;
        const char* held;
    } folders[] = {
        {"/home/u/", "/home/u"}, {"/home/u", "/home/u"}, {"/", "/"}, {"//", "/"}, {"", ""},
    };
    // The root must survive: "/" stays as it is and "//" shrinks to "/", since an empty string
    // would no longer mean the root.
    for (const Trailing& t : folders) EXPECT_EQ(core::WithoutTrailingSlash(t.typed), t.held);
}

TEST(CoreRules, LeadingTildeIsTheHomeFolder) {
    struct Case {
        const char* typed;
        const char* home;
        const char* path;
    } cases[] = {
        {"~", "/home/u", "/home/u"},
        {"~/", "/home/u", "/home/u/"},
        {"~/Pictures/sunsets", "/home/u", "/home/u/Pictures/sunsets"},
        {"~/Pictures/", "/home/u/", "/home/u/Pictures/"},
        {"~/a", "/", "/a"},
        {"~", "/", "/"},
        // Only a leading "~" alone or before "/" is the home folder.
        {"~user/x", "/home/u", "~user/x"},
        {"~~/x", "/home/u", "~~/x"},
        {"/tmp/~/x", "/home/u", "/tmp/~/x"},
        {" ~/x", "/home/u", " ~/x"},
        {"", "/home/u", ""},
    };
    // The home folder is passed in, so the results do not depend on who runs the test. A slash at
    // the end of the home folder is not doubled, while one at the end of the typed text is kept.
    for (const Case& c : cases) {
        EXPECT_EQ(core::ExpandHome(c.typed, c.home), c.path) << c.typed << " with " << c.home;
    }
}

}  // namespace
