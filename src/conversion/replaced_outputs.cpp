#include "conversion/replaced_outputs.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "core/qt_text.h"

namespace conversion {

QList<ReplacedFile> ReplacedOutputs(const QStringList& names,
                                    const QList<QPair<QString, QString>>& paths,
                                    const QList<FileFailure>& failures) {
    QSet<QString> failed;
    for (const FileFailure& failure : failures) failed.insert(failure.name);
    const qsizetype n = std::min(names.size(), paths.size());
    QHash<QString, qsizetype> holder;  // output path -> the last converted file writing it
    for (qsizetype i = 0; i < n; ++i) {
        if (!failed.contains(names[i])) holder.insert(paths[i].second, i);
    }
    QList<ReplacedFile> replaced;
    for (qsizetype i = 0; i < n; ++i) {
        if (failed.contains(names[i])) continue;
        const qsizetype last = holder.value(paths[i].second, i);
        if (last == i) continue;
        replaced.append({names[i], names[last], core::FileNameOf(paths[i].second)});
    }
    return replaced;
}

}  // namespace conversion
