// libFuzzer target: varnel-convert's wider set of readers over arbitrary file content.
// VARNEL_FUZZ_WIDE_READER names one reader of the table ("bmp", "gif", ...), whose steps
// (Recognise, Decode, Close) run as DecodeWideFile runs them; an empty name runs DecodeWideFile
// itself over the whole table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "codecs/reader_table.h"
#include "converter/decode.h"
#include "fuzz_input.h"

namespace {

// The place of the named reader in the table; -1 for the whole table.
int ReaderIndex() {
    for (int i = 0; i < varnel::ReaderCount(varnel::kWideReadPolicy); ++i) {
        if (std::strcmp(varnel::ReaderAt(varnel::kWideReadPolicy, i).name,
                        VARNEL_FUZZ_WIDE_READER) == 0)
            return i;
    }
    return -1;
}

}  // namespace

// dav1d 1.0.0 under libheif 1.15.1 keeps 40 bytes of a broken AV1 stream it was handed (a leak
// inside the codecs, found by this target); the report would stop every run at the first such
// input.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdav1d.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int index = ReaderIndex();
    if (!fuzz::WriteInput(data, size)) return 0;
    if (index < 0) {
        varnel::Picture picture;
        varnel::DecodeWideFile(fuzz::InputPath(), picture);
        return 0;
    }
    varnel::RasterImage image;
    auto reader = varnel::MakeReader(varnel::kWideReadPolicy, index);
    if (reader->Recognise(fuzz::InputPath(), image) && reader->Decode()) {
        reader->hasAlpha();
        reader->damage();
        const varnel::PictureMetadata metadata = reader->TakeMetadata();
        (void)metadata;
    }
    reader->Close();
    return 0;
}
