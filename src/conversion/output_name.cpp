/*
 * Decides whether an output takes its source's spelling, comparing code units with only A to Z
 * folded. Converting "a.JPG" to "a.jpg" in place gives "a.JPG"; "a.jpeg" to "a.jpg" keeps "a.jpg".
 */
#include "conversion/output_name.h"

namespace conversion {
namespace {

char16_t FoldAsciiLetter(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

bool SameIgnoringLetterCase(const QString& a, const QString& b) {
    // Folding never changes a length, so unequal lengths cannot match.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAsciiLetter(a[i].unicode()) != FoldAsciiLetter(b[i].unicode())) return false;
    }
    return true;
}

QString PlacedOutputName(const QString& sourceName, const QString& outputName,
                         bool intoSourceFolder) {
    return intoSourceFolder && SameIgnoringLetterCase(sourceName, outputName) ? sourceName
                                                                              : outputName;
}

}  // namespace conversion
