// OutputFiles: the file system steps by which the converter puts a target on disk (create its
// temporary file, write it, flush it, close it, rename it over the target). The system's steps
// serve unless a test installs a replacement with ScopedOutputFiles, to make chosen steps fail the
// way a full or failing disk or a changing folder would. Each step has the system call's contract:
// a result of -1 with errno set on failure.
//
// The installed steps are looked up once per target file, so a target is written through one set
// of steps from start to end. Replacements are installed and removed while no conversion runs;
// a replacement must itself be safe to call from several threads at once.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/converter.h"

namespace varnel {

// Writes size bytes as the whole file at target, through the same steps and by the same rules
// as every output of the four conversions: an existing target that is not a regular file or is
// read-only is refused and kept; the bytes go into a new temporary file that takes the target's
// name only once complete, flushed to disk first when it replaces a file; a symbolic link at
// target is replaced by the new file, never written through. ConvertOk, or ConvertWriteFailed
// with the target as it was.
ConvertResult WriteTargetFile(const std::string& target, const void* data, std::size_t size);

class OutputFiles {
  public:
    virtual ~OutputFiles() = default;
    // open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode): a new file, never an existing one.
    virtual int CreateNew(const std::string& path, mode_t mode) = 0;
    // pwrite: the number of bytes written, which may be fewer than size.
    virtual long WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) = 0;
    // fdatasync.
    virtual int Sync(int fd) = 0;
    virtual int Close(int fd) = 0;
    // rename: from takes the name to, replacing a file there.
    virtual int Rename(const std::string& from, const std::string& to) = 0;
};

// The system's steps.
OutputFiles& SystemOutputFiles();
// The installed steps: the system's unless a ScopedOutputFiles lives.
OutputFiles& InstalledOutputFiles();

// Installs a replacement for as long as this object lives (tests).
class ScopedOutputFiles {
  public:
    explicit ScopedOutputFiles(OutputFiles& replacement);
    ~ScopedOutputFiles();
    ScopedOutputFiles(const ScopedOutputFiles&) = delete;
    ScopedOutputFiles& operator=(const ScopedOutputFiles&) = delete;

  private:
    OutputFiles* previous_;
};

}  // namespace varnel
