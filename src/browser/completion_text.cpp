/*
 * Extends the completion text of a batch run with a block for failed files and then one for
 * overwritten files, each giving the full count but only a capped list of names.
 */
#include "browser/completion_text.h"

#include <algorithm>

QString CompletionText(const QString& completion, const QList<NamedFailure>& failures,
                       const QList<ReplacedFile>& replaced) {
    QString text = completion;
    if (!failures.isEmpty()) {
        text += QStringLiteral("\n\n有 %1 个文件未能完成：").arg(failures.size());
        const qsizetype named = std::min<qsizetype>(failures.size(), kNamedFailures);
        for (qsizetype i = 0; i < named; ++i) {
            // Both texts go into one arg call, which substitutes in a single pass, so a "%2"
            // inside a file name stays as it is.
            text += QStringLiteral("\n%1（%2）").arg(failures[i].name, failures[i].reason);
        }
        // With 7 failures, 5 are named and this line stands for the other 2.
        if (failures.size() > named) text += QStringLiteral("\n……");
    }
    if (!replaced.isEmpty()) {
        text += QStringLiteral("\n\n有 %1 个文件被后面的同名文件覆盖：").arg(replaced.size());
        const qsizetype named = std::min<qsizetype>(replaced.size(), kNamedFailures);
        for (qsizetype i = 0; i < named; ++i) {
            const ReplacedFile& r = replaced[i];
            text += r.output.isEmpty()
                        ? QStringLiteral("\n%1 被 %2 覆盖").arg(r.name, r.by)
                        : QStringLiteral("\n%1 的 %2 被 %3 覆盖").arg(r.name, r.output, r.by);
        }
        if (replaced.size() > named) text += QStringLiteral("\n……");
    }
    return text;
}
