// LeakSanitizer settings of the test programs and of the fuzzers' seed maker (linked into them in
// ASan builds).
//
// The tests make their HEIC fixtures with libheif's x265 encoder, which keeps buffers of its frame
// encoders to the end of the process. The converter itself never encodes HEVC.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}
