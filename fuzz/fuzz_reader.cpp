// libFuzzer target: one reader's steps (Recognise, Decode, Close) over arbitrary file content, as
// DecodeImageFile runs them. VARNEL_FUZZ_READER names the reader of the windows' table ("jpeg",
// "bmp", ...); an empty name runs DecodeImageFile itself over the whole table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codecs/reader_table.h"
#include "converter/decode.h"
#include "fuzz_input.h"

namespace {

// The place of the named reader in the table; -1 for the whole table. A name the table does
// not hold stops the target at once rather than fuzzing the wrong reader.
int ReaderIndex() {
    if (std::strcmp(VARNEL_FUZZ_READER, "") == 0) return -1;
    for (int i = 0; i < varnel::ReaderCount(varnel::kWindowsReadPolicy); ++i) {
        if (std::strcmp(varnel::ReaderAt(varnel::kWindowsReadPolicy, i).name, VARNEL_FUZZ_READER) ==
            0)
            return i;
    }
    std::fprintf(stderr, "no reader named %s\n", VARNEL_FUZZ_READER);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int index = ReaderIndex();
    if (!fuzz::WriteInput(data, size)) return 0;
    varnel::RasterImage image;
    if (index < 0) {
        varnel::DecodeImageFile(fuzz::InputPath(), image);
        return 0;
    }
    auto reader = varnel::MakeReader(varnel::kWindowsReadPolicy, index);
    if (reader->Recognise(fuzz::InputPath(), image)) reader->Decode();
    reader->Close();
    return 0;
}
