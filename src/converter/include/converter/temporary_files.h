// The temporary files that outputs are written into before they are renamed over their targets:
// ".NAME.PID-N-HOST.tmp" beside the target, where PID is the writing process, N a counter of that
// process and HOST eight hex digits naming the machine (so that on storage several machines
// share, no machine takes another's process ids for its own).
#pragma once

#include <cstddef>
#include <string>

namespace varnel {

// Removes the temporary files of every output being written now, at once. For the moment before
// the process ends on a second stop signal; the targets are left as they were.
void RemoveLiveTemporaryFiles();

// Removes from `folder` the temporary files that a process of this machine left when it was
// killed or lost its power: names of the pattern above whose HOST is this machine's and whose
// process no longer runs. Nothing else is ever removed (not another machine's, not a live
// process's, not anything but a regular file). Returns how many were removed.
std::size_t RemoveStaleTemporaryFiles(const std::string& folder);

}  // namespace varnel
