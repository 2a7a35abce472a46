#pragma once

#include <QString>

namespace conversion {

// Whether two names are the same text apart from the letter case of ASCII letters: "X.JPG" and
// "x.jpg" are, "É.jpg" and "é.jpg" are not.
bool SameIgnoringLetterCase(const QString& a, const QString& b);

// The name under which a source's output is written. Into the source's own folder, an output
// whose name differs from the source's name only in letter case is written under the source's
// name: it re-encodes its own source, as on a file system that does not tell letter cases
// apart, and never replaces a twin of the source whose name differs from it only in letter case
// (an in-place conversion of "X.JPG" to JPG re-encodes X.JPG and leaves X.jpg alone). Every
// other output keeps the name it is given.
QString PlacedOutputName(const QString& sourceName, const QString& outputName,
                         bool intoSourceFolder);

}  // namespace conversion
