// The names of a --files-from list: one per line, or each ended by NUL (-0) for names that may
// hold line ends.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace varnel {

// Reads the names from file to its end, each exactly as listed: with line ends, a carriage
// return just before a line end (CRLF, as Windows tools write lists) is not part of the name, so
// a name ending in one needs -0; the last name needs no end. A list holding a
// name that cannot be a path (an empty one, or one with a NUL byte, which only -0 can separate)
// is not understood: false with a message naming it, and names is left as it was. False too
// when reading fails.
bool ReadNameList(std::FILE* file, bool nulSeparated, std::vector<std::string>& names,
                  std::string& error);

// Appends the names listed in path ("-": standard input) to names; false with a message naming
// the list when it cannot be opened or read.
bool LoadNameList(const std::string& path, bool nulSeparated, std::vector<std::string>& names,
                  std::string& error);

}  // namespace varnel
