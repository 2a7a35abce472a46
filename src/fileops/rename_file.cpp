#include "fileops/rename_file.h"

#include "core/qt_text.h"

namespace fileops {

using platform::FileError;

namespace {

// How often a name found free may turn out taken at the rename before the file
// counts as failed.
constexpr int kTakenRetries = 20;

}  // namespace

RenameOutcome RenameOneFile(const QString& folder, int position, const QString& oldName,
                            const RenameRule& rule, platform::Clock& clock,
                            platform::RandomSource& random, platform::FileOps& ops) {
    NewName wanted = ApplyRule(rule, oldName, BuildAddition(rule, position, clock, random));
    if (!IsUsableName(oldName) || !IsUsableName(wanted.name())) return {FileError::BadName, {}};
    const auto existsInFolder = [&](const QString& name) {
        return ops.exists(core::JoinPath(folder, name));
    };
    const QString oldPath = core::JoinPath(folder, oldName);
    // The targets are files: a folder that took a listed file's name is not renamed.
    platform::FileIdentity identity;
    if (ops.identify(oldPath, identity) == FileError::None && identity.isFolder) {
        return {FileError::IsFolder, {}};
    }
    for (int attempt = 0; attempt < kTakenRetries; ++attempt) {
        const std::optional<NewName> free = FreeName(wanted, existsInFolder, random);
        if (!free) return {FileError::NameTaken, {}};
        const QString newName = free->name();
        const FileError error = ops.renameNoReplace(oldPath, core::JoinPath(folder, newName));
        if (error != FileError::NameTaken) {
            return {error, error == FileError::None ? newName : QString()};
        }
        wanted = *free;  // taken meanwhile: digits follow from here
    }
    return {FileError::NameTaken, {}};
}

}  // namespace fileops
