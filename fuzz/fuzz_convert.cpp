// libFuzzer target for whole conversions: the input is a picture file of any format, converted
// by the four public operations (JPEG, PNG, BMP, TIFF) into a folder in memory (/dev/shm). After
// every input the folder must hold nothing but complete targets: a temporary file left behind,
// or a target written although the conversion failed, stops the run. Pictures of more than
// 1 Mpx are decoded but not converted: a few bytes of fax-coded TIFF legitimately make a picture
// of many millions of pixels, whose four conversions under the sanitizers take seconds and
// hundreds of MB (bounded by kMaxPixels); their decoding is the reader targets' business.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/converter.h"
#include "converter/decode.h"

namespace {

namespace fs = std::filesystem;

struct Workspace {
    fs::path folder = "/dev/shm/varnel-fuzz-convert-" + std::to_string(::getpid());
    Workspace() { fs::create_directories(folder); }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// Entries of the folder other than the source.
int OtherEntries(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "source") ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Workspace workspace;
    const std::string source = (workspace.folder / "source").string();
    if (!WriteFile(source, data, size)) return 0;
    {
        constexpr long long kLargestConverted = 1LL << 20;
        varnel::RasterImage probe;
        if (varnel::DecodeImageFile(source, probe) == varnel::ConvertOk &&
            static_cast<long long>(probe.width()) * probe.height() > kLargestConverted) {
            return 0;
        }
    }
    const bool grey = size % 2 == 1;
    const std::string targets[] = {
        (workspace.folder / "out.jpg").string(), (workspace.folder / "out.png").string(),
        (workspace.folder / "out.bmp").string(), (workspace.folder / "out.tif").string()};
    const varnel::ConvertResult results[] = {
        varnel::ConvertToJpeg(source, targets[0], grey, 75, true, size % 5 == 0 ? 30 : 0),
        varnel::ConvertToPng(source, targets[1], 24),
        varnel::ConvertToBmp(source, targets[2]),
        varnel::ConvertToTiff(source, targets[3], grey),
    };
    for (int i = 0; i < 4; ++i) {
        const bool exists = fs::exists(targets[i]);
        // A target exists exactly when its conversion succeeded.
        if (exists != (results[i] == varnel::ConvertOk)) std::abort();
        std::error_code ignored;
        fs::remove(targets[i], ignored);
    }
    if (OtherEntries(workspace.folder) != 0) std::abort();  // a temporary file was left
    return 0;
}
