#pragma once

#include <QList>
#include <QString>

#include "converter/converter.h"

namespace conversion {

// What became of one file of a conversion run.
struct FileResult {
    bool ok = true;
    QString reason;  // why it failed, in the user's words; empty when ok

    static FileResult Success() { return {}; }
    static FileResult Failure(const QString& why) { return {false, why}; }
};

// The user's words for a converter result other than success.
QString ReasonForResult(varnel::ConvertResult result);

// A file that could not be converted, by name.
struct FileFailure {
    QString name;
    QString reason;
};

// The run's final message: the completion text alone when nothing failed, else
// followed by how many files failed and the first few of them with their reason.
QString CompletionText(const QString& completion, const QList<FileFailure>& failures);

// How many failed files the final message names.
inline constexpr int kNamedFailures = 5;

}  // namespace conversion
