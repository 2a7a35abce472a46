#pragma once

class BatchHost;

namespace fileops {

// The four file operations as the main window's buttons start them; each works
// on host.collectTargets() and reports through the platform's dialogs. A
// completed move or delete of the chosen files empties the chosen list; in
// unchosen mode the choice names files that stayed, and it is kept.
void CopyTargets(BatchHost& host);
void MoveTargets(BatchHost& host);
void DeleteTargets(BatchHost& host);
// Opens the rename window modally; returns when it has closed.
void OpenRenameWindow(BatchHost& host);

}  // namespace fileops
