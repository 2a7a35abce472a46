// How TargetFile names its temporary files and keeps track of those in use
// (converter/temporary_files.h).
#pragma once

#include <string>

namespace varnel {

// ".PID-N-HOST.tmp" for this process, a new N each call.
std::string NextTemporaryTag();

// The temporary files being written now: added when created, taken away once renamed or removed.
void AddLiveTemporaryFile(const std::string& path);
void ForgetLiveTemporaryFile(const std::string& path);

}  // namespace varnel
