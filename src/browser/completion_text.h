#pragma once

#include <QList>
#include <QString>

// A file that a batch run could not handle, with the reason in the user's words.
struct NamedFailure {
    QString name;
    QString reason;
};

// How many failed files a run's final message names.
inline constexpr int kNamedFailures = 5;

// A batch run's final message: the completion text alone when nothing failed;
// otherwise, below it, how many files failed and the first kNamedFailures of
// them as "name（reason）", and "……" when there were more.
QString CompletionText(const QString& completion, const QList<NamedFailure>& failures);
