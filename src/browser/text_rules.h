#pragma once

#include <QString>

// Removes ordinary and full-width (U+3000) spaces at both ends, nothing else.
QString TrimSpaces(const QString& text);
