/*
 * Replays a finished run in list order to find which pictures were overwritten. One map tells
 * which file's picture each written path holds, the other which path is still a source awaiting
 * its turn.
 */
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
    QHash<QString, qsizetype> targetAt;  // source path -> its file
    for (qsizetype i = 0; i < n; ++i) targetAt.insert(paths[i].first, i);

    QHash<QString, qsizetype> pictureOf;  // written path -> the file whose picture it holds
    QList<ReplacedFile> replaced;
    for (qsizetype i = 0; i < n; ++i) {
        if (failed.contains(names[i])) continue;
        const QString& source = paths[i].first;
        const QString& output = paths[i].second;
        if (source == output) {
            // With a.png, a.jpg, a.bmp converted to JPG in place, a.jpg holds a.png's picture when
            // its turn comes, so the owner stays a.png and a.bmp is then reported as replacing
            // that.
            pictureOf.insert(output, pictureOf.value(output, i));  // re-encoded, still theirs
            continue;
        }
        if (const auto held = pictureOf.constFind(output); held != pictureOf.cend()) {
            // A file re-encoded in place has no output apart from itself.
            const bool itself = paths[*held].first == output;
            replaced.append(
                {names[*held], names[i], itself ? QString() : core::FileNameOf(output)});
        } else if (const qsizetype target = targetAt.value(output, -1); target > i) {
            // target > i means the overwritten source had not had its turn yet.
            replaced.append({names[target], names[i], QString()});
        }
        pictureOf.insert(output, i);
    }
    return replaced;
}

}  // namespace conversion
