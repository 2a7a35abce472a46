#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "browser/completion_text.h"
#include "conversion/run_report.h"

namespace conversion {

// The files of a finished run whose output a later file of the run wrote over, in list order.
// names are the run's files, paths their source and output (as RunFilesInOrder takes them),
// failures the files that were not converted. Of the files that were converted and share one
// output path, the last in list order holds it; every earlier one is named as replaced by that
// last one. A file that failed replaced nothing, since a failed write leaves the old output as
// it was.
QList<ReplacedFile> ReplacedOutputs(const QStringList& names,
                                    const QList<QPair<QString, QString>>& paths,
                                    const QList<FileFailure>& failures);

}  // namespace conversion
