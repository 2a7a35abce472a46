#include "codecs/jpeg_decoder.h"

#include "converter/raster_image.h"
#include "tags/jpeg_markers.h"

namespace varnel {
namespace {

// client_data points at the decoder's overLimit flag.
void CheckScans(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxJpegScans) {
        *static_cast<bool*>(cinfo->client_data) = true;
        ERREXIT(cinfo, JERR_NOT_COMPILED);
    }
}

// True once every component's DC coefficients have arrived, to within their lowest bit: encoders
// commonly send that bit in a refinement scan near the end of the file, and at 1/8 scale it moves
// a pixel by well under one level.
bool DcArrived(const jpeg_decompress_struct& cinfo) {
    if (cinfo.coef_bits == nullptr) return false;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const int missingBits = cinfo.coef_bits[c][0];
        if (missingBits < 0 || missingBits > 1) return false;
    }
    return true;
}

// The file source's steps, as libjpeg's stdio source takes them: a file that ends early ends
// in an inserted end-of-image marker after a warning, an empty one is an error.
constexpr std::size_t kSourceBufferBytes = 64 * 1024;

template <typename Source>
Source& SourceOf(j_decompress_ptr cinfo) {
    return *reinterpret_cast<Source*>(cinfo->src);
}

template <typename Source>
void InitSource(j_decompress_ptr cinfo) {
    SourceOf<Source>(cinfo).startOfFile = true;
}

template <typename Source>
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    Source& source = SourceOf<Source>(cinfo);
    std::size_t bytes = std::fread(source.buffer, 1, kSourceBufferBytes, source.file);
    if (bytes == 0) {
        if (source.startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source.buffer[0] = static_cast<JOCTET>(0xFF);
        source.buffer[1] = static_cast<JOCTET>(JPEG_EOI);
        bytes = 2;
    }
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = bytes;
    source.startOfFile = false;
    return TRUE;
}

template <typename Source>
void SkipInputData(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr& manager = *cinfo->src;
    if (count <= 0) return;
    while (count > static_cast<long>(manager.bytes_in_buffer)) {
        count -= static_cast<long>(manager.bytes_in_buffer);
        manager.fill_input_buffer(cinfo);
    }
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Each function below protects the libjpeg calls it makes: libjpeg's error exit jumps back into
// it. Only trivially destructible locals may live in these frames.

bool CreateIn(jpeg_decompress_struct* cinfo, JpegErrorManager* error, jpeg_progress_mgr* progress,
              bool* overLimit) {
    cinfo->err = error->Install();
    if (setjmp(error->jump)) return false;
    jpeg_create_decompress(cinfo);
    progress->progress_monitor = CheckScans;
    cinfo->progress = progress;
    cinfo->client_data = overLimit;
    return true;
}

bool SaveMarkersIn(jpeg_decompress_struct* cinfo, JpegErrorManager* error) {
    if (setjmp(error->jump)) return false;
    SaveTagMarkers(cinfo);
    return true;
}

bool HeaderFromFile(jpeg_decompress_struct* cinfo, JpegErrorManager* error) {
    if (setjmp(error->jump)) return false;
    return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

bool HeaderFromMemory(jpeg_decompress_struct* cinfo, JpegErrorManager* error,
                      const std::uint8_t* data, unsigned long size) {
    if (setjmp(error->jump)) return false;
    jpeg_mem_src(cinfo, data, size);
    return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

bool StartIn(jpeg_decompress_struct* cinfo, JpegErrorManager* error, bool dcOnly, bool* overLimit) {
    if (setjmp(error->jump)) return false;
    cinfo->buffered_image = dcOnly ? TRUE : FALSE;
    jpeg_start_decompress(cinfo);
    if (!dcOnly) return true;
    // The progress monitor is not called between scans here: count them as they are consumed.
    while (!DcArrived(*cinfo)) {
        if (cinfo->input_scan_number > kMaxJpegScans) {
            *overLimit = true;
            return false;
        }
        const int status = jpeg_consume_input(cinfo);
        if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED) break;
    }
    jpeg_start_output(cinfo, cinfo->input_scan_number);
    return true;
}

bool ReadRowIn(jpeg_decompress_struct* cinfo, JpegErrorManager* error, JSAMPROW row) {
    if (setjmp(error->jump)) return false;
    return jpeg_read_scanlines(cinfo, &row, 1) == 1;
}

}  // namespace

unsigned JpegScaleCovering(unsigned width, unsigned height, int leastWidth, int leastHeight) {
    for (unsigned denominator : {8u, 4u, 2u}) {
        const long long w = (static_cast<long long>(width) + denominator - 1) / denominator;
        const long long h = (static_cast<long long>(height) + denominator - 1) / denominator;
        if (w >= leastWidth && h >= leastHeight) return denominator;
    }
    return 1;
}

JpegDecoder::~JpegDecoder() {
    if (created_) jpeg_destroy_decompress(&cinfo_);
}

bool JpegDecoder::Create() {
    if (created_) return false;  // one header per decoder
    created_ = CreateIn(&cinfo_, &error_, &progress_, &overLimit_);
    return created_ && (!keepTagMarkers_ || SaveMarkersIn(&cinfo_, &error_));
}

bool JpegDecoder::ReadHeader(std::FILE* file) {
    if (!Create()) return false;
    sourceBuffer_ = std::make_unique_for_overwrite<JOCTET[]>(kSourceBufferBytes);
    source_.file = file;
    source_.buffer = sourceBuffer_.get();
    source_.manager.init_source = InitSource<FileSource>;
    source_.manager.fill_input_buffer = FillInputBuffer<FileSource>;
    source_.manager.skip_input_data = SkipInputData<FileSource>;
    source_.manager.resync_to_restart = jpeg_resync_to_restart;
    source_.manager.term_source = TermSource;
    source_.manager.bytes_in_buffer = 0;
    source_.manager.next_input_byte = nullptr;
    cinfo_.src = &source_.manager;
    return HeaderFromFile(&cinfo_, &error_) && WithinPixelLimit();
}

bool JpegDecoder::ReadHeader(const std::uint8_t* data, std::size_t size) {
    return size <= 0xFFFFFFFFu && Create() &&
           HeaderFromMemory(&cinfo_, &error_, data, static_cast<unsigned long>(size)) &&
           WithinPixelLimit();
}

// Oversized pictures are refused before libjpeg takes memory for them.
bool JpegDecoder::WithinPixelLimit() {
    overLimit_ = PixelBytes(cinfo_.image_width, cinfo_.image_height, 8) == 0;
    return !overLimit_;
}

bool JpegDecoder::progressive() const {
    return jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&cinfo_)) != 0;
}

bool JpegDecoder::Start(unsigned denominator, bool rgb, bool dcOnly) {
    if (!created_) return false;
    cinfo_.scale_num = 1;
    cinfo_.scale_denom = denominator;
    if (rgb) cinfo_.out_color_space = JCS_RGB;
    if (workMemoryLimit_ > 0) cinfo_.mem->max_memory_to_use = workMemoryLimit_;
    const bool started =
        StartIn(&cinfo_, &error_, dcOnly && denominator == 8 && progressive(), &overLimit_);
    // Beyond the cap libjpeg would need a backing store, which this build has none of.
    if (!started && error_.base.msg_code == JERR_NO_BACKING_STORE) overLimit_ = true;
    return started;
}

bool JpegDecoder::ReadRow(JSAMPROW row) {
    return row != nullptr && ReadRowIn(&cinfo_, &error_, row);
}

std::string JpegDecoder::damage() const {
    switch (error_.firstWarningCode) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
            break;
        default:
            return {};
    }
    std::string text = error_.firstWarning;
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace varnel
