// The user's folders as the desktop names them: the user-dirs.dirs parser, the
// documents folder and the cache folder under the environment's settings.
#include "platform/user_dirs.h"

#include <gtest/gtest.h>

#include "../support/qt_print.h"
#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "platform/file_system.h"

namespace {

TEST(UserDirs, DocumentsLineOfTheConfig) {
    // The home folder is passed in, so the parser's results do not depend on the environment of
    // the test run.
    const QString home = QStringLiteral("/home/li");
    struct Case {
        const char* config;
        const char* documents;  // "" when the text names none
    };
    // The name must match whole, and the value must be absolute or begin with $HOME as a complete
    // path part: $HOMEWORK/x names nothing. Quotes are optional but must be closed, a backslash
    // escapes a quote or dollar sign, and a trailing slash is cut, so "$HOME/Documents/" gives
    // /home/li/Documents. The last valid line wins: b replaces a, but a later relative value
    // leaves the earlier good one in force.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/li/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/文档\"", "/home/li/文档"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "/home/li/Docs"},
        {"XDG_DOCUMENTS_DIR=\"/srv/shared docs\"", "/srv/shared docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/li"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", "/home/li"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents/\"", "/home/li/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"", "/home/li/b"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/Indented\"", "/home/li/Indented"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"  # the documents", "/home/li/Docs"},
        {"XDG_DOCUMENTS_DIR=$HOME/Bare", "/home/li/Bare"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\" \\$5\"", "/home/li/say \"hi\" $5"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/dos\"\r\n", "/home/li/dos"},
        {"", ""},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"", ""},
        {"#XDG_DOCUMENTS_DIR=\"$HOME/Commented\"", ""},
        {"XDG_DOCUMENTS_DIR_OLD=\"$HOME/Old\"", ""},
        {"MY_XDG_DOCUMENTS_DIR=\"$HOME/Mine\"", ""},
        {"XDG_DOCUMENTS_DIR=\"Documents\"", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"", ""},
        {"XDG_DOCUMENTS_DIR=\"$XDG_DATA_HOME/x\"", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed", ""},
        {"XDG_DOCUMENTS_DIR=", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/good\"\nXDG_DOCUMENTS_DIR=\"relative\"", "/home/li/good"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::UserDirFromConfig(QString::fromUtf8(c.config),
                                              QStringLiteral("XDG_DOCUMENTS_DIR"), home),
                  QString::fromUtf8(c.documents))
            << c.config;
    }
}

// Each row makes a home of its own, sets XDG_CONFIG_HOME ("/..." is taken
// under that home), writes user-dirs.dirs and makes a folder.
TEST(UserFolders, DocumentsFolderByTheDesktopsRule) {
    struct Case {
        const char* name;
        // No value leaves the variable unset, which is a different case from setting it to an
        // empty string; both must lead to .config under the home.
        std::optional<QByteArray> configHome;
        const char* configFolder;  // where user-dirs.dirs is written; null: nowhere
        QByteArray text;
        const char* makeFolder;  // made under the home; null: none
        QString expected;        // under the home; empty: the home itself
    };
    // A documents folder counts only if the file names it and it exists. With 文档 named but only
    // Documents made, the answer is the home itself, and an existing Documents is not guessed at
    // when the file or its line is absent.
    const Case cases[] = {
        {"default config folder", std::nullopt, ".config", "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n",
         "文档", "文档"},
        {"named folder missing", std::nullopt, ".config", "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n",
         "Documents", ""},
        {"no user-dirs.dirs, even with ~/Documents", std::nullopt, nullptr, "", "Documents", ""},
        {"no documents line", std::nullopt, ".config", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n",
         "Documents", ""},
        {"XDG_CONFIG_HOME", "/cfg", "cfg", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Papers",
         "Papers"},
        {"XDG_CONFIG_HOME empty", "", ".config", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Papers",
         "Papers"},
        {"XDG_CONFIG_HOME relative is ignored", "cfg", ".config",
         "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Papers", "Papers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder home;
        // HOME points at this row's own folder, so the user's real configuration plays no part in
        // the result.
        ScopedEnv homeVariable("HOME", home.path().toUtf8());
        std::optional<QByteArray> configHome = c.configHome;
        // "/cfg" becomes cfg under this row's home, still an absolute path. "cfg" and the empty
        // string have no leading slash and stay as they are, which is what their rows test.
        if (configHome && configHome->startsWith('/')) configHome->prepend(home.path().toUtf8());
        ScopedEnv config("XDG_CONFIG_HOME", configHome);
        if (c.configFolder != nullptr) {
            home.mkdir(c.configFolder);
            home.write(QString(c.configFolder) + "/user-dirs.dirs", c.text);
        }
        if (c.makeFolder != nullptr) home.mkdir(c.makeFolder);
        // Called last, because the answer depends on both variables, the written file and the
        // folder made above.
        EXPECT_EQ(platform::DocumentsFolder(),
                  c.expected.isEmpty() ? home.path() : home.file(c.expected));
    }
}

TEST(UserFolders, CacheFolderByTheDesktopsRule) {
    TestFolder home;
    ScopedEnv homeVariable("HOME", home.path().toUtf8());
    // Unset, empty and relative values all fall back to .cache under the home. An absolute value
    // is used with or without its trailing slash, and "/var/cache/li/" must not yield a double
    // slash. Only the path is compared; the test does not make /var/cache/li.
    const struct {
        std::optional<QByteArray> cacheHome;
        QString expected;
    } cases[] = {
        {std::nullopt, home.path() + "/.cache/varnel"},
        {"", home.path() + "/.cache/varnel"},
        {"relative/cache", home.path() + "/.cache/varnel"},
        {"/var/cache/li/", "/var/cache/li/varnel"},
        {"/var/cache/li", "/var/cache/li/varnel"},
    };
    for (const auto& c : cases) {
        ScopedEnv cache("XDG_CACHE_HOME", c.cacheHome);
        // The label tells an unset variable from an empty one when a row fails.
        EXPECT_EQ(platform::CacheFolder(), c.expected) << c.cacheHome.value_or("(unset)").data();
    }
}

}  // namespace
