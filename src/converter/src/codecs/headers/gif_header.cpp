// GIF's header step: giflib's DGifOpen, which reads the signature, the logical screen descriptor
// and the global colour table.
#include <gif_lib.h>

#include <cstdio>

#include "codecs/headers/header_steps.h"

namespace varnel {
namespace {

int ReadFromFile(GifFileType* gif, GifByteType* data, int size) {
    return static_cast<int>(std::fread(data, 1, static_cast<std::size_t>(size),
                                       static_cast<std::FILE*>(gif->UserData)));
}

}  // namespace

std::optional<PictureHeader> ReadGifHeader(std::FILE* file, long long) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    int error = 0;
    GifFileType* gif = DGifOpen(file, &ReadFromFile, &error);
    if (gif == nullptr) return std::nullopt;
    PictureHeader header;
    header.width = gif->SWidth > 0 ? static_cast<std::uint32_t>(gif->SWidth) : 0;
    header.height = gif->SHeight > 0 ? static_cast<std::uint32_t>(gif->SHeight) : 0;
    header.bitsPerSample = 8;
    DGifCloseFile(gif, &error);
    if (header.width == 0 || header.height == 0) return std::nullopt;
    return header;
}

}  // namespace varnel
