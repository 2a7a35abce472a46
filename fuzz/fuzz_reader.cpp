// libFuzzer target: one reader's steps (Recognise, Decode, Close) over arbitrary file content, as
// DecodeImageFile runs them. VARNEL_FUZZ_READER picks the reader by its place in the reader table;
// -1 runs DecodeImageFile itself over the whole table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "converter/decode.h"
#include "fuzz_input.h"
#include "reader_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fuzz::WriteInput(data, size)) return 0;
    varnel::RasterImage image;
    if (VARNEL_FUZZ_READER < 0) {
        varnel::DecodeImageFile(fuzz::InputPath(), image);
        return 0;
    }
    auto reader = varnel::MakeReader(VARNEL_FUZZ_READER);
    if (reader->Recognise(fuzz::InputPath(), image)) reader->Decode();
    reader->Close();
    return 0;
}
