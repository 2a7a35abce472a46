/*
 * Trims by moving two indexes inward and copying what lies between; text of spaces alone gives an
 * empty string.
 */
#include "browser/text_rules.h"

namespace {

bool IsTrimmedSpace(QChar c) {
    return c == u' ' || c == QChar(0x3000);
}

}  // namespace

QString TrimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsTrimmedSpace(text.at(begin))) ++begin;
    while (end > begin && IsTrimmedSpace(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}
