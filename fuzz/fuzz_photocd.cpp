// libFuzzer target for PhotoCdReader: the input becomes the image data of an image pack whose
// signature is in place, so that every input reaches Decode. The file is kept open for the whole
// run: its first part (signature, lower resolutions) is written once, and each input only
// replaces the image data, the rest of the 1 MiB being a hole the file system fills with zeros.
// An input of even size smaller than the pack gives a file too short to be recognised.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/readers/photocd_reader.h"

namespace {

constexpr off_t kImageData = 196608;
constexpr off_t kPackSize = 1048576;

struct PackFile {
    std::string path = "/dev/shm/varnel-fuzz-pcd-" + std::to_string(::getpid());
    int fd = -1;
    PackFile() {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<std::uint8_t> head(kImageData, 0);
        std::memcpy(&head[2048], "PCD_IPI", 7);
        if (fd >= 0 && ::pwrite(fd, head.data(), head.size(), 0) != kImageData) {
            ::close(fd);
            fd = -1;
        }
    }
    ~PackFile() {
        if (fd >= 0) ::close(fd);
        ::unlink(path.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const PackFile pack;
    if (pack.fd < 0) return 0;
    const std::size_t used = std::min<std::size_t>(size, 1 << 20);
    // Drop the previous input's data, then write this one's after the fixed head.
    if (::ftruncate(pack.fd, kImageData) != 0) return 0;
    if (used > 0 && ::pwrite(pack.fd, data, used, kImageData) != static_cast<ssize_t>(used)) {
        return 0;
    }
    const off_t length = kImageData + static_cast<off_t>(used);
    if (length < kPackSize && size % 2 == 1 && ::ftruncate(pack.fd, kPackSize) != 0) return 0;
    varnel::RasterImage image;
    varnel::PhotoCdReader reader;
    if (reader.Recognise(pack.path, image)) reader.Decode();
    reader.Close();
    return 0;
}
