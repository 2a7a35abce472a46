#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "browser/completion_text.h"
#include "conversion/run_report.h"

namespace conversion {

// The pictures of a finished run that a later file of the same run wrote over, in the order
// they were lost. names are the run's files, paths their source and output (as RunFilesInOrder
// takes them), failures the files that were not converted; the files count as converted one
// after another in list order, as the run's outcome is.
//
// A converted file's output replaces what its output path held: the output of an earlier file
// of the run (that file is named, with its output, as replaced by this one; with an empty
// output when that file had been converted onto its own path), or, in the source
// folder, a file of the run not converted yet (named with an empty output: its own picture is
// gone before its turn, which then converts what replaced it). A file converted onto its own
// path re-encodes what is there and replaces nothing. A failed file replaced nothing, since a
// failed write leaves the old file as it was. A file that is not a target, or a target already
// converted, being replaced is what the run's question warned of, and is not named.
QList<ReplacedFile> ReplacedOutputs(const QStringList& names,
                                    const QList<QPair<QString, QString>>& paths,
                                    const QList<FileFailure>& failures);

}  // namespace conversion
