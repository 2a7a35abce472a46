// "-" as the source or the target of varnel-convert's one-file form: the picture comes from
// standard input, or the output goes to standard output. The converter works on files, so
// standard input is first copied into a temporary file that has no name (nothing to remove
// afterwards), and the output is written into a private folder in the temporary folder and
// copied out once it is complete: a failed conversion writes nothing to standard output.
#pragma once

#include <string>

namespace varnel {

class StandardStreams {
  public:
    StandardStreams() = default;
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    // Turns a source or target "-" into the paths the conversion uses. False, with a message,
    // when standard input cannot be read or the temporary folder cannot take the files.
    bool Prepare(std::string& source, std::string& target, std::string& error);
    // Copies the output to standard output when the target was "-"; false when that fails (a
    // closed pipe sets errno to EPIPE).
    bool Deliver();
    bool writesStandardOutput() const { return !output_.empty(); }

  private:
    int input_ = -1;      // the unnamed copy of standard input
    std::string folder_;  // the private folder holding the output
    std::string output_;
};

}  // namespace varnel
