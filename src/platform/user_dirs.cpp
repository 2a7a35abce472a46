#include "platform/user_dirs.h"

#include <QDir>

#include "core/qt_text.h"

namespace platform {
namespace {

const QString kHome = QStringLiteral("$HOME");

// The value of one shell word: double-quoted, with its backslash escapes, or
// bare (up to the first blank). A comment may follow. Empty when the quotes are
// not closed or something else follows the word.
QString ShellWordValue(QStringView word) {
    if (!word.startsWith(u'"')) {
        const qsizetype blank = word.indexOf(u' ');
        return blank < 0 ? word.toString() : word.first(blank).toString();
    }
    QString value;
    for (qsizetype i = 1; i < word.size(); ++i) {
        if (word[i] == u'"') {
            const QStringView rest = word.sliced(i + 1).trimmed();
            return rest.isEmpty() || rest.startsWith(u'#') ? value : QString();
        }
        const bool escape =
            word[i] == u'\\' && i + 1 < word.size() && QStringView(u"\"\\$`").contains(word[i + 1]);
        if (escape) ++i;
        value += word[i];
    }
    return QString();
}

// The path a value names, "$HOME" expanded; empty when it is not absolute.
QString ExpandedPath(const QString& value, const QString& home) {
    QString path;
    if (value == kHome || value.startsWith(kHome + u'/')) {
        path = home + value.mid(kHome.size());
    } else if (value.startsWith(u'/')) {
        path = value;
    } else {
        return QString();
    }
    return core::WithoutTrailingSlash(QDir::cleanPath(path));
}

}  // namespace

QString UserDirFromConfig(const QString& configText, const QString& key, const QString& home) {
    QString found;
    const QString prefix = key + u'=';
    for (const QString& rawLine : configText.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (!line.startsWith(prefix)) continue;
        const QString path =
            ExpandedPath(ShellWordValue(QStringView(line).sliced(prefix.size())), home);
        if (!path.isEmpty()) found = path;
    }
    return found;
}

}  // namespace platform
