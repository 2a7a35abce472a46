// How the C library treats large blocks the program frees.
//
// Each file of a batch allocates and frees the same large buffers again and again
// (the codec libraries' working buffers: libjpeg's coefficient and row buffers, libpng's rows). By
// default the C library maps blocks above a threshold on their own and returns them to the kernel
// when freed, and gives back the top of its heap soon after, so the next file pays a page fault for
// every page of them once more (a JPEG batch of 20 photographs on two workers: 46,075 page
// faults, 21,737 with KeepFreedMemoryForReuse).
#pragma once

namespace varnel {

// From now on, freed blocks of up to 32 MiB stay in the process's heaps and serve the next
// allocations; a heap gives free space at its top back once it exceeds 64 MiB. varnel-convert
// calls it once at start-up, before any thread. The program does not: its page loads run ten
// threads, each with a heap of its own that would keep up to 64 MiB after the load (the main
// window held 334 MB after one page of photographs, against 70 MB with the library's defaults).
void KeepFreedMemoryForReuse();

// While one lives, blocks of 4 MiB and more are mapped on their own again, and so given back to
// the kernel as soon as they are freed, if KeepFreedMemoryForReuse has been called (otherwise it
// does nothing). For a decoder whose threads are started and ended for each picture (dav1d under
// libheif): their heaps are not the ones the next large blocks come from, so what they free would
// only add to the peak (an AVIF photograph of 4 MP took 72 MB, against 43 MB this way). Lives may
// overlap, on any threads; the kept limit returns when the last one ends.
class MapLargeBlocks {
  public:
    MapLargeBlocks();
    ~MapLargeBlocks();
    MapLargeBlocks(const MapLargeBlocks&) = delete;
    MapLargeBlocks& operator=(const MapLargeBlocks&) = delete;

  private:
    bool lowered_ = false;
};

// Hands back to the kernel the pages the heaps hold free: all of the main heap's, and the free
// blocks inside the other threads' heaps (the C library leaves each of those its top). Called
// when a batch (RunBatchInOrder) or a page load ends, with the library's settings or these.
void ReturnFreedMemory();

}  // namespace varnel
