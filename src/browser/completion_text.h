#pragma once

#include <QList>
#include <QString>

// A file that a batch run could not handle, with the reason in the user's words.
struct NamedFailure {
    QString name;
    QString reason;
};

// A picture that a later file of the same run wrote over: name's output (the
// file output), or, with an empty output, the file name itself, now holds what
// the file `by` gave.
struct ReplacedFile {
    QString name;
    QString by;
    QString output;
};

// How many failed files, and how many replaced ones, a run's final message names.
inline constexpr int kNamedFailures = 5;

// A batch run's final message: the completion text alone when nothing failed and
// nothing was replaced. Otherwise, below it, how many files failed and the first
// kNamedFailures of them as "name（reason）"; then how many files' outputs were
// written over and the first kNamedFailures of them as "name 的 output 被 by 覆盖"
// ("name 被 by 覆盖" for a file written over itself);
// each list ends in "……" when there were more.
QString CompletionText(const QString& completion, const QList<NamedFailure>& failures,
                       const QList<ReplacedFile>& replaced = {});
