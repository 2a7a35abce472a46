#include "browser/folder_listing.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>

#include "platform/file_system.h"

namespace {

// The patterns in listing order, as extensions.
constexpr std::array<QLatin1StringView, 6> kPatternExtensions = {
    QLatin1StringView("jpg"), QLatin1StringView("jpeg"), QLatin1StringView("gif"),
    QLatin1StringView("bmp"), QLatin1StringView("png"),  QLatin1StringView("tif")};

QStringView ExtensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView() : QStringView(name).mid(dot + 1);
}

bool MatchesPattern(const QString& name, QLatin1StringView patternExtension) {
    const QStringView ext = ExtensionOf(name);
    if (ext.compare(patternExtension, Qt::CaseInsensitive) == 0) return true;
    // Three-letter patterns also find the longer "tiff" spelling.
    return patternExtension == QLatin1StringView("tif") &&
           ext.compare(QLatin1StringView("tiff"), Qt::CaseInsensitive) == 0;
}

// Case-insensitive order (upper-cased names), exact bytes as the tie-break.
bool ListingOrder(const QString& a, const QString& b) {
    const int folded = a.toUpper().compare(b.toUpper(), Qt::CaseSensitive);
    if (folded != 0) return folded < 0;
    return QFile::encodeName(a) < QFile::encodeName(b);
}

}  // namespace

QStringList ListFolderImages(const QString& folder, int mode, const QStringList& chosenNames) {
    if (!platform::CanEnterDirectory(folder)) return {};
    const QDir dir(folder);
    QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(entries.begin(), entries.end(), ListingOrder);

    const bool onlyUnchosen = mode == ListUnchosen && !chosenNames.isEmpty();
    QStringList names;
    for (const QLatin1StringView pattern : kPatternExtensions) {
        for (const QString& name : entries) {
            if (!MatchesPattern(name, pattern)) continue;
            if (onlyUnchosen && chosenNames.contains(name, Qt::CaseSensitive)) continue;
            names.append(name);
        }
    }
    return names;
}
