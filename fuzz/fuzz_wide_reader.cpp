// libFuzzer target: one reader of varnel-convert's wider set (Recognise, Decode, metadata, Close)
// over arbitrary file content, as DecodeWideFile runs it. VARNEL_FUZZ_WIDE_READER names the
// reader as the wider table does ("webp", "heif").
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wide_reader_table.h"

namespace {

// The file each input is written to; removed when the fuzzer exits.
struct InputFile {
    std::string path = "/dev/shm/varnel-fuzz-wide-" + std::to_string(::getpid());
    ~InputFile() { ::unlink(path.c_str()); }
};

const std::string& InputPath() {
    static const InputFile file;
    return file.path;
}

bool WriteInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

int ReaderIndex() {
    for (int i = 0; i < varnel::WideReaderCount(); ++i) {
        if (std::strcmp(varnel::WideReaderName(i), VARNEL_FUZZ_WIDE_READER) == 0) return i;
    }
    std::abort();  // a target for a reader the table does not have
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
    if (!WriteInput(data, size)) return 0;
    varnel::RasterImage image;
    auto reader = varnel::MakeWideReader(index);
    if (reader->Recognise(InputPath(), image) && reader->Decode()) {
        const varnel::PictureMetadata metadata = reader->TakeMetadata();
        (void)metadata;
    }
    reader->Close();
    return 0;
}
