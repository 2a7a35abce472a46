/*
 * Builds a run's closing message from its failures, capping the names so that a long list stays
 * readable.
 */
#include "browser/completion_text.h"

#include <algorithm>

QString CompletionText(const QString& completion, const QList<NamedFailure>& failures) {
    if (failures.isEmpty()) return completion;
    QString text = completion + QStringLiteral("\n\n有 %1 个文件未能完成：").arg(failures.size());
    const qsizetype named = std::min<qsizetype>(failures.size(), kNamedFailures);
    for (qsizetype i = 0; i < named; ++i) {
        // Passing both texts in one arg call keeps a "%2" inside a file name from being replaced.
        text += QStringLiteral("\n%1（%2）").arg(failures[i].name, failures[i].reason);
    }
    if (failures.size() > named) text += QStringLiteral("\n……");
    return text;
}
