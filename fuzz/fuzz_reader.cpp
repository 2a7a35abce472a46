// libFuzzer target: one reader's steps (Recognise, Decode, Close) over arbitrary file content, as
// DecodeImageFile runs them. VARNEL_FUZZ_READER picks the reader by its place in the reader table;
// -1 runs DecodeImageFile itself over the whole table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "converter/decode.h"
#include "reader_table.h"

namespace {

// The file each input is written to; removed when the fuzzer exits.
struct InputFile {
    std::string path = "/dev/shm/varnel-fuzz-" + std::to_string(::getpid());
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!WriteInput(data, size)) return 0;
    varnel::RasterImage image;
    if (VARNEL_FUZZ_READER < 0) {
        varnel::DecodeImageFile(InputPath(), image);
        return 0;
    }
    auto reader = varnel::MakeReader(VARNEL_FUZZ_READER);
    if (reader->Recognise(InputPath(), image)) reader->Decode();
    reader->Close();
    return 0;
}
