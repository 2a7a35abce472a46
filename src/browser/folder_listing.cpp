#include "browser/folder_listing.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <array>
#include <vector>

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

// The position of the first pattern the name matches, or -1 for none.
int PatternOf(const QString& name) {
    for (std::size_t i = 0; i < kPatternExtensions.size(); ++i) {
        if (MatchesPattern(name, kPatternExtensions[i])) return static_cast<int>(i);
    }
    return -1;
}

// A picture with its sort keys, each computed once: a folder of many thousand
// files would otherwise fold every name again at every comparison.
struct Listed {
    int pattern;
    QString folded;  // upper-cased: the case-insensitive order
    QByteArray raw;  // the exact bytes: the tie-break
    QString name;
};

// Pattern by pattern; within one, case-insensitive order, exact bytes as the tie-break.
bool ListingOrder(const Listed& a, const Listed& b) {
    if (a.pattern != b.pattern) return a.pattern < b.pattern;
    const int folded = a.folded.compare(b.folded, Qt::CaseSensitive);
    if (folded != 0) return folded < 0;
    return a.raw < b.raw;
}

}  // namespace

QStringList ListFolderImages(const QString& folder, int mode, const QStringList& chosenNames) {
    if (!platform::CanEnterDirectory(folder)) return {};
    const QDir dir(folder);
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);

    QSet<QString> chosen;
    if (mode == ListUnchosen) chosen = QSet<QString>(chosenNames.begin(), chosenNames.end());
    std::vector<Listed> pictures;
    pictures.reserve(static_cast<std::size_t>(entries.size()));
    for (const QString& name : entries) {
        const int pattern = PatternOf(name);
        if (pattern < 0 || chosen.contains(name)) continue;
        pictures.push_back({pattern, name.toUpper(), QFile::encodeName(name), name});
    }
    std::sort(pictures.begin(), pictures.end(), ListingOrder);

    QStringList names;
    names.reserve(static_cast<qsizetype>(pictures.size()));
    for (Listed& picture : pictures) names.append(std::move(picture.name));
    return names;
}
