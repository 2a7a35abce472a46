#pragma once

#include <QString>

#include "fileops/rename_rule.h"
#include "platform/file_ops.h"

namespace fileops {

// What became of one file: its new name when renamed (error None), else why not.
struct RenameOutcome {
    platform::FileError error = platform::FileError::None;
    QString newName;
};

// Renames folder/oldName, the file at position (1-based) in the target list,
// by rule: the new name is made by the rule and made free in folder, then the
// file is renamed without ever replacing another entry; when the name is taken
// at that moment, the search for a free name goes on. A new name that is no
// usable file name (a "/" or NUL in it, ".", "..", empty) is BadName and the
// file keeps its name. A folder found under oldName is IsFolder and keeps its name.
RenameOutcome RenameOneFile(const QString& folder, int position, const QString& oldName,
                            const RenameRule& rule, platform::Clock& clock,
                            platform::RandomSource& random, platform::FileOps& ops);

}  // namespace fileops
