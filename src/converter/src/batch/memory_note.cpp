/*
 * Holds one flag per thread, which stays set until that same thread clears it.
 */
#include "batch/memory_note.h"

namespace varnel {
namespace {

thread_local bool shortage = false;

}  // namespace

void NoteMemoryShortage() {
    shortage = true;
}
bool MemoryShortageNoted() {
    return shortage;
}
void ClearMemoryShortage() {
    shortage = false;
}

}  // namespace varnel
