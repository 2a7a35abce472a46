#include "about/browser_command.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace about {
namespace {

constexpr QChar kQuote = u'"';
const QLatin1String kOpener{"xdg-open"};

// The command text reduced to its program part (see BrowserFromCommand).
QString CommandProgram(const QString& text) {
    qsizetype start = text.indexOf(kQuote);
    if (start < 0) return text;
    while (start < text.size() && text[start] == kQuote) ++start;
    const qsizetype end = text.indexOf(kQuote, start);
    if (end < 0) return {};
    return text.mid(start, end - start);
}

bool IsBareName(const QString& program) {
    return !program.isEmpty() && !program.contains(u'/');
}

}  // namespace

QString BrowserFromCommand(const QString& commandText) {
    const QString program = CommandProgram(commandText);
    if (program.isEmpty() || !QFileInfo(program).isFile()) return {};
    return program;
}

QString FindBrowser(const QString& browserVariable, const PathLookup& findOnPath) {
    QString first = browserVariable.section(u':', 0, 0);
    const QString firstProgram = CommandProgram(first);
    if (IsBareName(firstProgram)) first = findOnPath(firstProgram);
    const QString candidates[] = {first, findOnPath(QStringLiteral("x-www-browser")),
                                  findOnPath(QStringLiteral("sensible-browser")),
                                  findOnPath(kOpener)};
    for (const QString& candidate : candidates) {
        const QString browser = BrowserFromCommand(candidate);
        if (!browser.isEmpty()) return browser;
    }
    return kOpener;
}

QString FindSystemBrowser() {
    return FindBrowser(qEnvironmentVariable("BROWSER"),
                       [](const QString& name) { return QStandardPaths::findExecutable(name); });
}

QString BrowserArgument(const QString& browser, const QString& prefix, const QString& address) {
    const bool bareHost = prefix.isEmpty() && !address.contains(QLatin1String("://"));
    if (bareHost && QFileInfo(browser).fileName() == kOpener) {
        return QStringLiteral("http://") + address;
    }
    return prefix + address;
}

}  // namespace about
