// libFuzzer target for PhotoCdReader: the input becomes the image data of a 1 MiB image pack whose
// signature is in place, so that every input reaches Decode.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "readers/photocd_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const struct InputFile {
        std::string path = "/dev/shm/varnel-fuzz-pcd-" + std::to_string(::getpid());
        ~InputFile() { ::unlink(path.c_str()); }
    } input;
    const std::string& path = input.path;
    constexpr std::size_t kImageData = 196608;
    std::vector<std::uint8_t> file(kImageData + std::min<std::size_t>(size, 1 << 20), 0);
    std::memcpy(&file[2048], "PCD_IPI", 7);
    std::copy(data, data + (file.size() - kImageData), file.begin() + kImageData);
    if (file.size() < 1048576) file.resize(size % 2 ? 1048576 : file.size());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    varnel::RasterImage image;
    varnel::PhotoCdReader reader;
    if (reader.Recognise(path, image)) reader.Decode();
    reader.Close();
    return 0;
}
