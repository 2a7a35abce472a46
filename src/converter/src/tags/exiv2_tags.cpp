/*
 * Does the tag work that needs Exiv2: taking EXIF and IPTC out of a TIFF, putting them into one,
 * reading the resolution, adding an orientation and stripping private tags. Blocks travel as byte
 * vectors that are decoded, handled as tags and, where changed, encoded again. The public
 * functions call PrepareExiv2 before they touch the library, and catch the standard exceptions it
 * throws during the work. Carried decides, in both directions, which tags pass between a TIFF and
 * an EXIF block.
 */
#include "tags/exiv2_tags.h"

// Exiv2 0.27 names std::auto_ptr in its interfaces.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <algorithm>
#include <exception>
#include <exiv2/exiv2.hpp>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string_view>

namespace varnel {
namespace {

// Guards the XMP toolkit inside Exiv2, which keeps state of its own for all threads (its
// namespaces) and takes this lock around each use once given it.
std::mutex xmpToolkitLock;

// Exiv2 calls this with true before and false after its use of the toolkit. The mutex is not
// recursive, so code here must not hold it while calling the XMP parser.
void LockXmpToolkit(void*, bool lock) {
    if (lock) {
        xmpToolkitLock.lock();
    } else {
        xmpToolkitLock.unlock();
    }
}

// Exiv2's XMP toolkit must be set up once before threads use it, and its messages go nowhere.
void PrepareExiv2() {
    // Threads that arrive during the set-up wait in call_once until it is finished, so none meets
    // a half-initialised toolkit.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(LockXmpToolkit, nullptr);
    });
}

// Tags of a TIFF's first directory that lay out its picture (or hold the tags carried apart:
// XMP 700, IPTC 33723, Photoshop's resources 34377, the profile 34675), which an EXIF block must
// not take from a TIFF and must not give to one.
bool LaysOutPicture(std::uint16_t tag) {
    // clang-format off
    static constexpr std::uint16_t kTags[] = {
        254, 255, 256, 257, 258, 259, 262, 263, 264, 265, 266,  // kind, size, samples, coding
        273, 274, 277, 278, 279, 280, 281, 284,                 // strips, orientation, layout
        290, 291, 292, 293, 317, 320, 321, 322, 323, 324, 325,  // responses, fax, predictor,
        330, 332, 338, 339, 340, 341, 347,                      // colour map, tiles, sub-files
        512, 513, 514, 515, 517, 518, 519, 520, 521,            // old-style JPEG
        529, 530, 531, 532,                                     // YCbCr
        700, 33723, 34377, 34675,                               // carried apart
        34665, 34853};                                          // directories, made again
    // clang-format on
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// The tags an EXIF block carries between a TIFF and the other formats: the first directory's
// own, and the EXIF, GPS and interoperability directories; no thumbnail or sub-picture.
bool Carried(const Exiv2::Exifdatum& datum) {
    const std::string group = datum.groupName();
    // The layout list applies to the first directory alone. Groups such as Thumbnail, SubImage1 or
    // those decoded from a maker note match neither line and are dropped.
    if (group == "Image") return !LaysOutPicture(datum.tag());
    return group == "Photo" || group == "GPSInfo" || group == "Iop";
}

Exiv2::ExifData CarriedTags(const Exiv2::ExifData& all) {
    Exiv2::ExifData kept;
    for (const Exiv2::Exifdatum& datum : all) {
        if (Carried(datum)) kept.add(datum);
    }
    return kept;
}

}  // namespace

// Each output is assigned only after its block is fully encoded, EXIF first, so a failure over
// IPTC leaves exif filled. A block that is not found leaves its vector as the caller passed it.
void ReadTiffExifAndIptc(const std::string& path, std::vector<std::uint8_t>& exif,
                         std::vector<std::uint8_t>& iptc) {
    PrepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(path);
        if (image.get() == nullptr) return;
        image->readMetadata();
        const Exiv2::ExifData kept = CarriedTags(image->exifData());
        if (!kept.empty()) {
            Exiv2::Blob blob;
            // The block keeps the TIFF's byte order; anything other than big-endian is written as
            // little-endian, as encode needs a definite order.
            Exiv2::ExifParser::encode(
                blob,
                image->byteOrder() == Exiv2::bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian,
                kept);
            exif.assign(blob.begin(), blob.end());
        }
        if (!image->iptcData().empty()) {
            const Exiv2::DataBuf records = Exiv2::IptcParser::encode(image->iptcData());
            if (records.size_ > 0) iptc.assign(records.pData_, records.pData_ + records.size_);
        }
    } catch (const std::exception&) {
        // What was read before Exiv2 gave up stays; nothing half made is kept.
    }
}

// The tags are merged into an in-memory copy, and tiff itself is not changed. The bytes handed to
// write belong to image and are gone once this function returns, so write must use or copy them
// during the call.
bool AddExifAndIptcToTiff(const std::vector<std::uint8_t>& tiff, const PictureMetadata& metadata,
                          const std::function<bool(const std::uint8_t*, std::size_t)>& write) {
    PrepareExiv2();
    try {
        // Exiv2 reads the bytes where they are and copies them only to change them.
        auto image = Exiv2::ImageFactory::open(tiff.data(), static_cast<long>(tiff.size()));
        if (image.get() == nullptr) return false;
        image->readMetadata();
        if (!metadata.exif.empty()) {
            Exiv2::ExifData source;
            Exiv2::ExifParser::decode(source, metadata.exif.data(),
                                      static_cast<std::uint32_t>(metadata.exif.size()));
            Exiv2::ExifData& target = image->exifData();
            for (const Exiv2::Exifdatum& datum : source) {
                // The TIFF's own orientation and layout tags stand, because those in the EXIF
                // block may describe a picture stored differently.
                if (!Carried(datum) || datum.tag() == 274) continue;
                // Going by key replaces a tag the TIFF already has and creates one it lacks. Of
                // several source tags with the same key, the last value stays.
                target[datum.key()].setValue(&datum.value());
            }
        }
        if (!metadata.iptc.empty() &&
            Exiv2::IptcParser::decode(image->iptcData(), metadata.iptc.data(),
                                      static_cast<std::uint32_t>(metadata.iptc.size())) != 0) {
            // Records that do not decode are dropped as a whole, along with any the TIFF held, so
            // no partial set is written.
            image->iptcData().clear();
        }
        image->writeXmpFromPacket(true);  // the packet as it was given, not made again
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        const long size = io.size();
        const Exiv2::byte* bytes = size > 0 ? io.mmap() : nullptr;
        if (bytes == nullptr) return false;
        write(bytes, static_cast<std::size_t>(size));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Both resolutions must be there with exactly one value each, while the unit may be missing and
// then keeps the default of ExifResolution. Callers must look at present first, as x and y can be
// filled even when it is false.
ExifResolution FindExifResolution(const std::vector<std::uint8_t>& exif) {
    ExifResolution resolution;
    if (exif.empty()) return resolution;
    PrepareExiv2();
    try {
        Exiv2::ExifData tags;
        Exiv2::ExifParser::decode(tags, exif.data(), static_cast<std::uint32_t>(exif.size()));
        const auto x = tags.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
        const auto y = tags.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
        const auto unit = tags.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
        if (x == tags.end() || y == tags.end() || x->count() != 1 || y->count() != 1) {
            return resolution;
        }
        resolution.x = x->toFloat();
        resolution.y = y->toFloat();
        if (unit != tags.end() && unit->count() == 1) {
            resolution.unit = static_cast<int>(unit->toLong());
        }
        // Units 1 to 3 are TIFF's none, inch and centimetre. For example, 72 x 72 with unit 2 is
        // present, while 0 x 72 or a unit of 4 is not.
        resolution.present =
            resolution.x > 0 && resolution.y > 0 && resolution.unit >= 1 && resolution.unit <= 3;
    } catch (const std::exception&) {
        resolution.present = false;
    }
    return resolution;
}

// The vector is replaced only when the new block is complete, so a false result leaves the old
// bytes untouched.
bool AddExifOrientation(std::vector<std::uint8_t>& exif, int value) {
    PrepareExiv2();
    try {
        Exiv2::ExifData tags;
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(tags, exif.data(), static_cast<std::uint32_t>(exif.size()));
        // Without a recognised TIFF header there is no byte order to encode the block in again.
        if (order == Exiv2::invalidByteOrder) return false;
        // The cast also picks the stored type: a uint16_t becomes a SHORT, the only type
        // FindExifOrientation accepts.
        tags["Exif.Image.Orientation"] = static_cast<std::uint16_t>(value);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, order, tags);
        if (blob.empty()) return false;
        exif.assign(blob.begin(), blob.end());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Prefixes stand for whole families of keys: "Xmp.exif.GPS" covers both GPSLatitude and
// GPSLongitude, and "Xmp.Iptc4xmpExt.LocationShown" also covers the fields nested below it.
// Shortening an entry therefore removes more tags.
bool Private(std::string_view key, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view prefix : prefixes) {
        if (key.starts_with(prefix)) return true;
    }
    return false;
}

// Filters twice: first by group, which drops GPSInfo and the groups decoded from a maker note,
// then by key within the groups that remain. Unlike the XMP and IPTC versions, it encodes the
// block again even when nothing was removed.
void StripExif(std::vector<std::uint8_t>& exif) {
    Exiv2::ExifData tags;
    const Exiv2::ByteOrder order =
        Exiv2::ExifParser::decode(tags, exif.data(), static_cast<std::uint32_t>(exif.size()));
    if (order == Exiv2::invalidByteOrder) {
        // A block that cannot be decoded cannot be searched for private tags, so it is dropped
        // whole.
        exif.clear();
        return;
    }
    for (auto it = tags.begin(); it != tags.end();) {
        const std::string group = it->groupName();
        const bool standard =
            group == "Image" || group == "Photo" || group == "Iop" || group == "Thumbnail";
        if (!standard ||
            Private(it->key(), {"Exif.Image.GPSTag", "Exif.Photo.MakerNote",
                                "Exif.Photo.BodySerialNumber", "Exif.Photo.LensSerialNumber",
                                "Exif.Photo.CameraOwnerName", "Exif.Image.CameraSerialNumber"})) {
            // erase invalidates the iterator and returns the next one, so only the other branch
            // advances.
            it = tags.erase(it);
        } else {
            ++it;
        }
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, order, tags);
    exif.assign(blob.begin(), blob.end());
}

void StripXmp(std::vector<std::uint8_t>& xmp) {
    Exiv2::XmpData tags;
    if (Exiv2::XmpParser::decode(tags, std::string(xmp.begin(), xmp.end())) != 0) {
        xmp.clear();
        return;
    }
    bool removed = false;
    for (auto it = tags.begin(); it != tags.end();) {
        if (Private(it->key(),
                    {"Xmp.exif.GPS", "Xmp.exifEX.BodySerialNumber", "Xmp.exifEX.LensSerialNumber",
                     "Xmp.exifEX.CameraOwnerName", "Xmp.aux.SerialNumber", "Xmp.aux.OwnerName",
                     "Xmp.aux.LensSerialNumber", "Xmp.photoshop.City", "Xmp.photoshop.State",
                     "Xmp.photoshop.Country", "Xmp.Iptc4xmpCore.Location",
                     "Xmp.Iptc4xmpCore.CountryCode", "Xmp.Iptc4xmpExt.LocationCreated",
                     "Xmp.Iptc4xmpExt.LocationShown"})) {
            it = tags.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // With nothing removed, the packet stays byte for byte as it was given.
    if (!removed) return;
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, tags, Exiv2::XmpParser::useCompactFormat) != 0) {
        // The old packet still holds the tags just removed, so it must not survive a failed
        // encode.
        xmp.clear();
        return;
    }
    xmp.assign(packet.begin(), packet.end());
}

void StripIptc(std::vector<std::uint8_t>& iptc) {
    Exiv2::IptcData records;
    if (Exiv2::IptcParser::decode(records, iptc.data(), static_cast<std::uint32_t>(iptc.size())) !=
        0) {
        iptc.clear();
        return;
    }
    bool removed = false;
    for (auto it = records.begin(); it != records.end();) {
        if (Private(it->key(), {"Iptc.Application2.City", "Iptc.Application2.SubLocation",
                                "Iptc.Application2.ProvinceState", "Iptc.Application2.CountryCode",
                                "Iptc.Application2.CountryName"})) {
            it = records.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (!removed) return;
    const Exiv2::DataBuf encoded = Exiv2::IptcParser::encode(records);
    // When every record was removed this leaves iptc empty, which StripPrivateTags then checks.
    iptc.assign(encoded.pData_, encoded.pData_ + encoded.size_);
}

}  // namespace

// Cleans the three blocks in place and independently: one that makes Exiv2 throw is lost, and the
// others are still handled.
void StripPrivateTags(PictureMetadata& metadata) {
    PrepareExiv2();
    const auto guarded = [](std::vector<std::uint8_t>& block,
                            void (*strip)(std::vector<std::uint8_t>&)) {
        if (block.empty()) return;
        try {
            strip(block);
        } catch (const std::exception&) {
            // A throw can come before the block was rewritten, with its private tags still in it,
            // so it is emptied rather than kept.
            block.clear();
        }
    };
    guarded(metadata.exif, StripExif);
    guarded(metadata.xmp, StripXmp);
    guarded(metadata.iptc, StripIptc);
    // Also cleared when there was no IPTC block to begin with.
    if (metadata.iptc.empty()) metadata.iptcDigest = false;
}

}  // namespace varnel

#pragma GCC diagnostic pop
