/*
 * Renames one entry of the shared listing in place, keeping its position.
 */
#include "browser/page_state.h"

void RenameInFolderFiles(PageState& state, const QString& oldName, const QString& newName) {
    std::lock_guard guard(state.folderFilesLock);
    const qsizetype at = state.folderFiles.indexOf(oldName);
    if (at >= 0) state.folderFiles[at] = newName;
}
