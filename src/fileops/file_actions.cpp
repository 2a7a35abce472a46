#include "fileops/file_actions.h"

#include "browser/batch_host.h"

namespace fileops {

void CopyTargets(BatchHost&) {}
void MoveTargets(BatchHost&) {}
void DeleteTargets(BatchHost&) {}
void OpenRenameWindow(BatchHost&) {}

}  // namespace fileops
