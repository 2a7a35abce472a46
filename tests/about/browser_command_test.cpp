#include "about/browser_command.h"

#include <gtest/gtest.h>

#include <QMap>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"

namespace about {
namespace {

TEST(BrowserFromCommand, TakesTheQuotedProgramWhenItExists) {
    TestFolder folder;
    const QString browser = folder.write(QStringLiteral("web browser"));
    const QString missing = folder.file(QStringLiteral("missing"));
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        // A quoted path followed by arguments and a quoted placeholder.
        {'"' + browser + QStringLiteral("\" -osint -url \"%1\""), browser},
        // A run of quotes is skipped as a whole.
        {QStringLiteral("\"\"\"") + browser + QStringLiteral("\" --new-window"), browser},
        // No closing quote: nothing.
        {'"' + browser, QString()},
        // No quotes: the whole text, which names the file only without arguments.
        {browser, browser},
        {browser + QStringLiteral(" %1"), QString()},
        // Programs that do not exist, and a folder.
        {'"' + missing + QStringLiteral("\" %1"), QString()},
        {missing, QString()},
        {folder.path(), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BrowserFromCommand(c.text), c.expected) << c.text.toStdString();
    }
}

class FindBrowserTest : public ::testing::Test {
  protected:
    TestFolder folder;
    QMap<QString, QString> onPath;  // name -> path found on PATH
    PathLookup lookup = [this](const QString& name) { return onPath.value(name); };

    QString install(const QString& name) {
        onPath[name] = folder.write(name);
        return onPath[name];
    }
};

TEST_F(FindBrowserTest, TriesBrowserVariableThenTheDesktopsChoices) {
    const QString xdgOpen = install(QStringLiteral("xdg-open"));
    EXPECT_EQ(FindBrowser({}, lookup), xdgOpen);
    const QString sensible = install(QStringLiteral("sensible-browser"));
    EXPECT_EQ(FindBrowser({}, lookup), sensible);
    const QString xWww = install(QStringLiteral("x-www-browser"));
    EXPECT_EQ(FindBrowser({}, lookup), xWww);

    // BROWSER's first entry: a bare name is looked up on PATH, a path is taken as it is.
    const QString firefox = install(QStringLiteral("firefox"));
    EXPECT_EQ(FindBrowser(QStringLiteral("firefox:chromium"), lookup), firefox);
    const QString own = folder.write(QStringLiteral("own browser"));
    EXPECT_EQ(FindBrowser('"' + own + QStringLiteral("\" %s"), lookup), own);
    // Entries that name no existing file fall through to the next choice.
    EXPECT_EQ(FindBrowser(QStringLiteral("chromium:firefox"), lookup), xWww);
    EXPECT_EQ(FindBrowser(QStringLiteral("firefox %s"), lookup), xWww);
    EXPECT_EQ(FindBrowser(folder.file(QStringLiteral("gone")), lookup), xWww);
}

TEST_F(FindBrowserTest, WithNothingFoundTheBareOpenerIsLeftToTheStarter) {
    onPath[QStringLiteral("x-www-browser")] = folder.file(QStringLiteral("dangling"));
    EXPECT_EQ(FindBrowser(QStringLiteral("nothing-here"), lookup), QStringLiteral("xdg-open"));
}

TEST(BrowserArgument, OnlyTheOpenerGetsASchemeBeforeABareHost) {
    const QString host = QStringLiteral("www.varnel.example");
    const QString page = QStringLiteral("http://www.varnel.example/884.html");
    const QString mail = QStringLiteral("support@varnel.example");
    const QString mailto = QStringLiteral("mailto:");
    EXPECT_EQ(BrowserArgument(QStringLiteral("/usr/bin/firefox"), {}, host), host);
    EXPECT_EQ(BrowserArgument(QStringLiteral("/usr/bin/xdg-open"), {}, host),
              QStringLiteral("http://www.varnel.example"));
    EXPECT_EQ(BrowserArgument(QStringLiteral("xdg-open"), {}, host),
              QStringLiteral("http://www.varnel.example"));
    EXPECT_EQ(BrowserArgument(QStringLiteral("/usr/bin/xdg-open"), {}, page), page);
    EXPECT_EQ(BrowserArgument(QStringLiteral("/usr/bin/xdg-open"), mailto, mail),
              QStringLiteral("mailto:support@varnel.example"));
    EXPECT_EQ(BrowserArgument(QStringLiteral("/usr/bin/firefox"), mailto, mail),
              QStringLiteral("mailto:support@varnel.example"));
}

}  // namespace
}  // namespace about
