// Whether memory ran out during the current conversion on the calling thread: noted where an
// allocation fails for lack of memory (a pixel block, a codec's own buffers), so that a conversion
// that fails because of it can say "out of memory" rather than blame the source or the target.
#pragma once

namespace varnel {

void NoteMemoryShortage();
bool MemoryShortageNoted();
void ClearMemoryShortage();

}  // namespace varnel
