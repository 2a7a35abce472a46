/*
 * Remembers for each thread the first shortage recorded since the last clear, and gives the text
 * for it.
 */
#include "converter/shortage.h"

namespace varnel {
namespace {

thread_local Shortage lastShortage = Shortage::None;

}  // namespace

Shortage LastShortage() {
    return lastShortage;
}

void ClearShortage() {
    lastShortage = Shortage::None;
}

void RecordShortage(Shortage shortage) {
    // A later shortage never replaces an earlier one: Memory followed by Threads still reads as
    // Memory.
    if (lastShortage == Shortage::None) lastShortage = shortage;
}

const char* ShortageText(Shortage shortage) {
    switch (shortage) {
        case Shortage::TemporarySpace:
            return "temporary folder full";
        case Shortage::Memory:
            return "out of memory";
        case Shortage::Threads:
            return "cannot start a thread";
        // OutputSpace gives the same empty text as None.
        case Shortage::OutputSpace:
        case Shortage::None:
            break;
    }
    return "";
}

}  // namespace varnel
