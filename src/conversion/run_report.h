#pragma once

#include <QList>
#include <QString>

#include "browser/completion_text.h"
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

// A file that could not be converted, by name; the final message is
// CompletionText (browser/completion_text.h).
using FileFailure = NamedFailure;

}  // namespace conversion
