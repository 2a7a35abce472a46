// --keep-metadata, format by format: where each format keeps its tags beyond the usual places
// (JPEG's extended XMP, PNG's raw profile texts, GIF's application extensions, BMP's embedded
// profile, UTF-16 XMP), one eXIf chunk per PNG, and outputs whose orientation agrees with their
// pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "converter/convert_picture.h"
#include "converter/decode.h"
#include "files/target_file.h"
#include "tag_fixtures.h"
#include "tags/exif_orientation.h"
#include "tags/xmp_packet.h"
#include "webp_heif_fixtures.h"
#include "wide_fixtures.h"

namespace varnel::test {
namespace {

// Only the rdf, x and xmp prefixes are declared here, so properties under another prefix must
// bring their own xmlns.
std::string XmpWith(const std::string& properties) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">" +
           properties + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

const std::string kXmp = XmpWith("<xmp:Label>Varnel label</xmp:Label>");

Bytes AsBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Metadata is kept in every conversion made through this helper; the tests vary the format and
// whether the pixels are turned.
ConvertResult Convert(const std::string& source, const std::string& target, OutputFormat format,
                      bool autoOrient = false) {
    ConversionSettings settings;
    settings.format = format;
    settings.keepMetadata = true;
    settings.autoOrient = autoOrient;
    return ConvertPicture(source, target, settings);
}

Bytes PlainJpeg(int width = 16, int height = 12, std::vector<JpegMarker> markers = {}) {
    JpegFixture layout;
    layout.width = width;
    layout.height = height;
    layout.samples = PatternRgb(width, height);
    layout.markers = std::move(markers);
    return EncodeJpeg(layout);
}

Bytes PlainPng(std::vector<std::pair<std::string, Bytes>> chunks = {}) {
    PngFixture layout;
    layout.width = 8;
    layout.height = 6;
    layout.samples = PatternRgb(layout.width, layout.height);
    layout.chunks = std::move(chunks);
    return EncodePng(layout);
}

// The second probe accepts a pngcheck that is installed but ends its help text with a non-zero
// status.
bool HavePngcheck() {
    return std::system("pngcheck -h >/dev/null 2>&1") == 0 ||
           std::system("command -v pngcheck >/dev/null 2>&1") == 0;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Matches a whole name at the start of a line, whatever its value: the equals sign keeps
// "XMP-dc:Title" from matching a longer name that begins the same way.
bool HasTag(const std::vector<std::string>& lines, const std::string& tag) {
    return std::any_of(lines.begin(), lines.end(),
                       [&tag](const std::string& line) { return line.rfind(tag + "=", 0) == 0; });
}

class TagFormats : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running. Tests that need no exiftool are
        // therefore plain TESTs outside this fixture.
        if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
    }
    TempDir dir_;
};

// libpng writes the eXIf chunk of its info both before and after the pixels when it is given the
// info at the end too; pngcheck refuses a second eXIf.
TEST_F(TagFormats, PngOutputsHoldOneExifChunk) {
    const Bytes exif = BuildExif({});
    WriteBytes(dir_ / "camera.jpg", PlainJpeg(16, 12, {ExifMarker(exif), XmpMarker(kXmp)}));
    WriteBytes(dir_ / "camera.png", PlainPng({{"eXIf", exif}}));
    // The TIFF source is made by the converter from the JPEG, so the third turn of the loop covers
    // EXIF that has already been through one conversion.
    ASSERT_EQ(Convert(dir_ / "camera.jpg", dir_ / "camera.tif", OutputFormat::Tiff), ConvertOk);
    const bool pngcheck = HavePngcheck();
    if (!pngcheck) std::printf("pngcheck is not installed: the chunks are counted only\n");
    for (const char* source : {"camera.jpg", "camera.png", "camera.tif"}) {
        // The source's extension stays in the name, as in camera.jpg.png, because the three
        // sources share a stem and would otherwise overwrite one another's output.
        const std::string output = dir_ / (std::string(source) + ".png");
        ASSERT_EQ(Convert(dir_ / source, output, OutputFormat::Png), ConvertOk) << source;
        const std::vector<std::string> types = PngChunkTypes(ReadBytes(output));
        // A count of 0 would mean the EXIF was lost and 2 that it was written on both sides of the
        // pixels, so the test asks for exactly one.
        EXPECT_EQ(std::count(types.begin(), types.end(), "eXIf"), 1) << source;
        EXPECT_EQ(RunExifTool(output, {"Model"}).Get("Model"), "Varnel Test Camera") << source;
        if (pngcheck) {
            EXPECT_EQ(std::system(("pngcheck -q '" + output + "' >/dev/null 2>&1").c_str()), 0)
                << source;
        }
    }
}

// A packet over 64 KB: exiftool splits it over a JPEG's markers; every output gets it whole, and
// a JPEG output splits it again so that exiftool finds it whole and without complaint.
TEST_F(TagFormats, ExtendedXmpSurvivesEveryOutput) {
    // A JPEG marker's length field has 16 bits, so 150000 bytes cannot fit into one marker
    // whatever else the packet holds.
    const std::string description(150000, 'd');
    // The description goes through a file because exiftool's "<=" reads a value from one, which
    // keeps 150000 characters off the command line.
    WriteBytes(dir_ / "description.txt", AsBytes(description));
    WriteBytes(dir_ / "large.jpg", PlainJpeg());
    ASSERT_TRUE(ExifToolWrite(
        dir_ / "large.jpg",
        {"-XMP-dc:Title=Varnel title", "-XMP-dc:Description<=" + dir_ / "description.txt"}));
    // The PNG reached through a first conversion holds the packet in one chunk, as a large
    // packet from any other format comes.
    std::vector<std::string> outputs;
    // The order of the rows matters: large.png and large-out.jpg are outputs of earlier rows and
    // sources of later ones. The last row checks that a packet this converter split can be joined
    // and split once more.
    for (const auto& [source, format, name] :
         {std::tuple{"large.jpg", OutputFormat::Jpeg, "large-out.jpg"},
          std::tuple{"large.jpg", OutputFormat::Png, "large.png"},
          std::tuple{"large.jpg", OutputFormat::Tiff, "large.tif"},
          std::tuple{"large.jpg", OutputFormat::WebP, "large.webp"},
          std::tuple{"large.png", OutputFormat::Jpeg, "from-png.jpg"},
          std::tuple{"large-out.jpg", OutputFormat::Jpeg, "again.jpg"}}) {
        ASSERT_EQ(Convert(dir_ / source, dir_ / name, format), ConvertOk) << name;
        outputs.push_back(dir_ / name);
    }
    const auto tags = ExifToolTags(outputs);
    for (const std::string& output : outputs) {
        const std::vector<std::string>& lines = tags.at(output);
        EXPECT_TRUE(Has(lines, "XMP-dc:Description=" + description)) << output;
        EXPECT_TRUE(Has(lines, "XMP-dc:Title=Varnel title")) << output;
        EXPECT_FALSE(HasTag(lines, "ExifTool:Warning")) << output;
    }
    for (const char* jpeg : {"large-out.jpg", "from-png.jpg", "again.jpg"}) {
        int main = 0, pieces = 0;
        // Counts the two kinds of APP1 marker by the signature their data starts with. EXIF is
        // also stored in APP1 but begins differently, so it adds to neither count.
        for (const JpegMarker& marker : JpegMarkers(ReadBytes(dir_ / jpeg))) {
            const std::string data(marker.data.begin(), marker.data.end());
            if (marker.code != 0xE1) continue;
            main += data.rfind("http://ns.adobe.com/xap/1.0/", 0) == 0;
            pieces += data.rfind("http://ns.adobe.com/xmp/extension/", 0) == 0;
        }
        EXPECT_EQ(main, 1) << jpeg;
        // Two full pieces hold 130916 bytes, too few for the description alone, and three hold up
        // to 196374.
        EXPECT_EQ(pieces, 3) << jpeg;  // 150 KB in pieces of at most 65458 bytes
    }
}

// An extension is merged only when the packet names it and its pieces are all there.
TEST(ExtendedXmpPieces, IncompleteOrForeignExtensionsAreLeftOut) {
    const std::string extension = XmpWith("<xmp:Nickname>extended</xmp:Nickname>");
    // Used here for a matching GUID and extension; the main packet below is written by hand so
    // that it names that GUID while its label shows which packet a property came from.
    const SplitXmp split = SplitXmpForJpeg(AsBytes(extension));
    const Bytes main =
        AsBytes(XmpWith("<xmp:Label>main</xmp:Label><xmpNote:HasExtendedXMP "
                        "xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\">" +
                        split.guid + "</xmpNote:HasExtendedXMP>"));
    // Builds one extension marker: signature, NUL, GUID, full length, offset, then the slice of
    // the extension that starts at offset. The full length is a parameter of its own so that a
    // case can state a wrong one.
    const auto piece = [&](const std::string& guid, std::uint32_t offset, std::size_t bytes,
                           std::uint32_t full) {
        // The NUL is added as a char, since one inside a string literal would end the text there.
        std::string data = std::string("http://ns.adobe.com/xmp/extension/") + '\0' + guid;
        for (const std::uint32_t value : {full, offset}) {
            // Writes the highest byte first: 300 becomes 00 00 01 2C.
            for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>(value >> shift);
        }
        data.append(split.extension.begin() + offset, split.extension.begin() + offset + bytes);
        return JpegMarker{0xE1, AsBytes(data)};
    };
    const auto size = static_cast<std::uint32_t>(split.extension.size());
    // The second piece takes size - half rather than half, so an odd size loses nothing: 401
    // splits into 200 and 201.
    const std::uint32_t half = size / 2;
    // As long as a real GUID of 32 hexadecimal digits, so the marker keeps its layout and differs
    // only in whom it belongs to.
    const std::string foreign(32, 'F');
    struct Case {
        const char* name;
        std::vector<JpegMarker> pieces;
        bool merged;
    };
    // The first case puts the second half before the first, so pieces must be placed by their
    // offset and not by file order. The last case covers every byte, but its two pieces state
    // different full lengths.
    const Case cases[] = {
        {"whole in two pieces, last first",
         {piece(split.guid, half, size - half, size), piece(split.guid, 0, half, size)},
         true},
        {"a piece missing", {piece(split.guid, 0, half, size)}, false},
        {"another GUID", {piece(foreign, 0, size, size)}, false},
        {"lengths that disagree",
         {piece(split.guid, 0, half, size), piece(split.guid, half, size - half, size + 1)},
         false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<JpegMarker> markers = {XmpMarker(std::string(main.begin(), main.end()))};
        markers.insert(markers.end(), c.pieces.begin(), c.pieces.end());
        WriteBytes(dir / "source.jpg", PlainJpeg(8, 8, markers));
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "source.jpg", picture), ConvertOk) << c.name;
        const std::string xmp(picture.metadata.xmp.begin(), picture.metadata.xmp.end());
        // The main packet's own property must survive whether or not the extension is taken.
        EXPECT_NE(xmp.find("<xmp:Label>main</xmp:Label>"), std::string::npos) << c.name;
        // Compares two truth values, so one line checks both that a whole extension is merged and
        // that a rejected one leaves no trace.
        EXPECT_EQ(xmp.find("<xmp:Nickname>extended</xmp:Nickname>") != std::string::npos, c.merged)
            << c.name;
        // A merged packet no longer points at an extension.
        EXPECT_EQ(xmp.find("HasExtendedXMP") == std::string::npos, c.merged) << c.name;
    }
}

// "Raw profile type NAME" text, as other tools write it: "\nNAME\n", the byte count in 8
// places, then the bytes in hexadecimal, 36 to a line.
std::string RawProfileText(const std::string& name, const Bytes& bytes) {
    char count[16];
    // The count is of bytes, not of hexadecimal digits, which are twice as many. It is padded with
    // spaces on the left, so 40 becomes six spaces and "40".
    std::snprintf(count, sizeof count, "%8zu", bytes.size());
    std::string text = "\n" + name + "\n" + count + "\n";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
        // Ends a line after 36 bytes and after the last one: 40 bytes give lines of 72 and 8
        // digits. When the last byte also fills a line, one newline is written, not two.
        if (i % 36 == 35 || i + 1 == bytes.size()) text += '\n';
    }
    return text;
}

// A PNG text chunk: tEXt, zTXt (compressed) or iTXt (uncompressed).
std::pair<std::string, Bytes> TextChunk(const std::string& type, const std::string& keyword,
                                        const std::string& text) {
    // All three types begin with the keyword and a NUL. What follows depends on the type; for tEXt
    // it is the text at once.
    Bytes data(keyword.begin(), keyword.end());
    data.push_back(0);
    if (type == "zTXt") {
        data.push_back(0);  // method: deflate
        // compressBound gives the worst case for the buffer, and compress then lowers size to what
        // it used. Only that many bytes are copied, or the chunk would end in unused zeros.
        uLongf size = compressBound(static_cast<uLong>(text.size()));
        Bytes packed(size);
        compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                 static_cast<uLong>(text.size()));
        data.insert(data.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    } else {
        if (type == "iTXt") data.insert(data.end(), {0, 0, 0, 0});  // flag, method, two NULs
        data.insert(data.end(), text.begin(), text.end());
    }
    return {type, data};
}

// IPTC records naming the city (2:90), alone and inside Photoshop's resources.
Bytes IptcCity(const std::string& city) {
    // A record is the marker 0x1C, record 2, dataset 0x5A (90) and a two-byte big-endian length.
    // The high length byte is fixed at 0, so city may have at most 255 bytes; "Varnel" gives 11
    // bytes in all.
    Bytes records = {0x1C, 0x02, 0x5A, 0x00, static_cast<std::uint8_t>(city.size())};
    records.insert(records.end(), city.begin(), city.end());
    return records;
}
Bytes InResources(const Bytes& records) {
    // One resource: signature, number 0x0404 for IPTC, an empty name padded to two bytes, and a
    // four-byte big-endian size. Only the lowest size byte is filled in, so records may have at
    // most 255 bytes.
    Bytes resources = {'8', 'B', 'I', 'M', 0x04, 0x04,
                       0,   0,   0,   0,   0,    static_cast<std::uint8_t>(records.size())};
    resources.insert(resources.end(), records.begin(), records.end());
    // Resource data is padded to an even length, and the size field does not count the padding:
    // the 11 bytes for "Varnel" are followed by one zero while the size stays 11.
    if (records.size() % 2 != 0) resources.push_back(0);
    return resources;
}

TEST_F(TagFormats, PngRawProfileTextsAreRead) {
    // EXIF is tried with and without the six-byte prefix it has in a JPEG marker, as a raw profile
    // text may hold either.
    Bytes exifWithPrefix = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes exif = BuildExif({});
    exifWithPrefix.insert(exifWithPrefix.end(), exif.begin(), exif.end());
    // An "APP1" profile holds a whole marker payload, so its start has to tell XMP from EXIF. The
    // cases below use that name for both kinds.
    Bytes app1Xmp = AsBytes("http://ns.adobe.com/xap/1.0/");
    app1Xmp.push_back(0);
    app1Xmp.insert(app1Xmp.end(), kXmp.begin(), kXmp.end());
    struct Case {
        const char* chunk;
        const char* name;
        Bytes bytes;
        const char* tag;
        const char* value;
    };
    // Each row names the chunk type, the profile name, the bytes to wrap, and the tag and value
    // exiftool must find in the JPEG made from it. Between them the rows cover EXIF, XMP, IPTC and
    // ICC.
    const Case cases[] = {
        {"zTXt", "exif", exifWithPrefix, "Model", "Varnel Test Camera"},
        {"tEXt", "exif", exif, "Model", "Varnel Test Camera"},
        {"zTXt", "APP1", exifWithPrefix, "Model", "Varnel Test Camera"},
        {"zTXt", "APP1", app1Xmp, "Label", "Varnel label"},
        {"iTXt", "xmp", AsBytes(kXmp), "Label", "Varnel label"},
        {"zTXt", "iptc", IptcCity("Varnel"), "City", "Varnel"},
        {"tEXt", "iptc", InResources(IptcCity("Varnel")), "City", "Varnel"},
        {"zTXt", "8bim", InResources(IptcCity("Varnel")), "City", "Varnel"},
        {"zTXt", "icc", SrgbProfile("Varnel raw profile"), "ProfileDescription",
         "Varnel raw profile"},
        {"zTXt", "icm", SrgbProfile("Varnel raw profile"), "ProfileDescription",
         "Varnel raw profile"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.chunk) + " " + c.name;
        const std::string text = RawProfileText(c.name, c.bytes);
        WriteBytes(dir_ / "raw.png",
                   PlainPng({TextChunk(c.chunk, std::string("Raw profile type ") + c.name, text)}));
        // The same two file names serve every case. ASSERT ends the test when a conversion fails,
        // so the result of an earlier case is not read in place of a missing one.
        ASSERT_EQ(Convert(dir_ / "raw.png", dir_ / "raw.jpg", OutputFormat::Jpeg), ConvertOk)
            << label;
        EXPECT_EQ(RunExifTool(dir_ / "raw.jpg", {c.tag}).Get(c.tag), c.value) << label;
    }
}

// Texts that only look like profiles are ignored, and the file still converts.
TEST(PngRawProfiles, MalformedTextsAreIgnored) {
    const Bytes exif = BuildExif({});
    std::string good = RawProfileText("exif", exif);
    // Keeps the hexadecimal digits but replaces the count. The name line ends at index 5 and the
    // count fills 6 to 13, so the search from 7 finds the newline at 14 and the digits start at
    // 15.
    const std::string wrongCount =
        "\nexif\n" + std::string("    9999\n") + good.substr(good.find("\n", 7) + 1);
    std::string oddDigits = good;
    // Goes in before the final newline, which leaves an odd number of digits and so half a byte at
    // the end.
    oddDigits.insert(oddDigits.size() - 1, "a");
    // The other texts lack the leading newline, have a word where the count belongs, or announce
    // zero bytes.
    for (const std::string& text :
         {std::string("no newline first"), std::string("\nexif\n  lots\n00"), wrongCount, oddDigits,
          std::string("\nexif\n       0\n")}) {
        TempDir dir;
        WriteBytes(dir / "raw.png", PlainPng({TextChunk("tEXt", "Raw profile type exif", text)}));
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "raw.png", picture), ConvertOk) << text.substr(0, 20);
        EXPECT_TRUE(picture.metadata.exif.empty()) << text.substr(0, 20);
    }
}

// exiftool writes a GIF's XMP and profile into application extensions.
TEST_F(TagFormats, GifApplicationExtensionsAreRead) {
    GifFixture gif;
    gif.width = 4;
    gif.height = 3;
    // Two colours, black and white; the twelve indexes of 1 below fill the 4 x 3 frame with white.
    gif.globalColours = {0, 0, 0, 255, 255, 255};
    GifFrame frame;
    frame.width = 4;
    frame.height = 3;
    frame.indexes = Bytes(12, 1);
    gif.frames = {frame};
    WriteBytes(dir_ / "tagged.gif", EncodeGif(gif));
    WriteBytes(dir_ / "profile.icc", SrgbProfile("Varnel GIF profile"));
    // The tags are added by exiftool rather than by the fixture, so the reader is tested against
    // another program's layout.
    ASSERT_TRUE(ExifToolWrite(dir_ / "tagged.gif", {"-XMP-dc:Title=Varnel GIF",
                                                    "-ICC_Profile<=" + dir_ / "profile.icc"}));
    for (const auto& [format, name] : {std::pair{OutputFormat::Png, "from-gif.png"},
                                       std::pair{OutputFormat::Jpeg, "from-gif.jpg"}}) {
        ASSERT_EQ(Convert(dir_ / "tagged.gif", dir_ / name, format), ConvertOk) << name;
        const ExifToolValues read = RunExifTool(dir_ / name, {"Title", "ProfileDescription"});
        EXPECT_EQ(read.Get("Title"), "Varnel GIF") << name;
        EXPECT_EQ(read.Get("ProfileDescription"), "Varnel GIF profile") << name;
    }
    Picture picture;
    ASSERT_EQ(DecodeWideFile(dir_ / "tagged.gif", picture), ConvertOk);
    const std::string xmp(picture.metadata.xmp.begin(), picture.metadata.xmp.end());
    // The packet ends where it ends: the trailer that closes its sub-blocks is not part of it.
    EXPECT_EQ(xmp.substr(xmp.rfind('>') + 1).find_first_not_of(" \n"), std::string::npos);
}

// A version 5 BMP header with colour space 'MBED' points at its profile.
Bytes BmpWithProfile(const Bytes& profile, std::uint32_t offsetShift, std::uint32_t sizeShift) {
    BmpAnyFixture layout;
    layout.width = 2;
    layout.height = 2;
    layout.headerSize = 124;
    layout.bitCount = 24;
    // Two rows of two 24-bit pixels: 6 bytes each, padded to 8, make 16.
    layout.data = Bytes(16, 0x80);
    Bytes bmp = EncodeBmpAny(layout);
    // BMP fields are little-endian. The vector is captured by reference, so the lambda still
    // writes to the right place after the profile has been appended.
    const auto put32 = [&bmp](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    // The header states the profile's position from its own start, not from the start of the file,
    // hence the 14 bytes of file header taken off. It is computed before the insert, while the
    // file's end is still where the profile will begin: a file of 154 bytes gives 140.
    const auto offset = static_cast<std::uint32_t>(bmp.size() - 14);
    bmp.insert(bmp.end(), profile.begin(), profile.end());
    // The file size field has to cover the appended profile, so it is rewritten after the insert.
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(14 + 56, 0x4D424544);  // 'MBED'
    // The shifts move the stated offset and size away from the true ones while the profile's bytes
    // stay in place; 0 and 0 give a valid file.
    put32(14 + 112, offset + offsetShift);
    put32(14 + 116, static_cast<std::uint32_t>(profile.size()) + sizeShift);
    return bmp;
}

TEST_F(TagFormats, BmpEmbeddedProfileIsKept) {
    const Bytes profile = SrgbProfile("Varnel BMP profile");
    WriteBytes(dir_ / "profile.bmp", BmpWithProfile(profile, 0, 0));
    ASSERT_EQ(Convert(dir_ / "profile.bmp", dir_ / "profile.png", OutputFormat::Png), ConvertOk);
    EXPECT_EQ(RunExifTool(dir_ / "profile.png", {"ProfileDescription"}).Get("ProfileDescription"),
              "Varnel BMP profile");
}

TEST(BmpEmbeddedProfile, ProfilesPastTheFileAreLeftOut) {
    const Bytes profile = SrgbProfile("Varnel BMP profile");
    // The profile ends exactly at the end of the file, so one byte more in either the size or the
    // offset already passes it. The other two pairs miss by a wide margin. In all four the picture
    // itself must still decode.
    for (const auto& [offsetShift, sizeShift] :
         {std::pair{0u, 1u}, std::pair{1u, 0u}, std::pair{0x7FFFFFF0u, 0u},
          std::pair{0u, 0x01000000u}}) {
        TempDir dir;
        WriteBytes(dir / "profile.bmp", BmpWithProfile(profile, offsetShift, sizeShift));
        Picture picture;
        ASSERT_EQ(DecodeWideFile(dir / "profile.bmp", picture), ConvertOk);
        EXPECT_TRUE(picture.metadata.icc.empty()) << offsetShift << " " << sizeShift;
    }
}

// Each byte becomes one 16-bit unit whose high half is zero: '<' is 00 3C in big-endian order and
// 3C 00 in little-endian. With mark set, U+FEFF comes first in the same order.
Bytes Utf16(const std::string& ascii, bool big, bool mark) {
    Bytes out;
    if (mark) out = big ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    for (const char c : ascii) {
        const auto unit = static_cast<std::uint8_t>(c);
        out.insert(out.end(), big ? std::initializer_list<std::uint8_t>{0, unit}
                                  : std::initializer_list<std::uint8_t>{unit, 0});
    }
    return out;
}

// Every output holds XMP as UTF-8; a packet stored in UTF-16 is made UTF-8 on the way.
TEST_F(TagFormats, Utf16XmpBecomesUtf8) {
    // The picture is encoded once, from 4 x 3 pixels of four bytes each; both byte orders then add
    // their own packet to that same file.
    const Bytes webp = EncodeWebp(Bytes(4 * 3 * 4, 0x40), 4, 3, true, false);
    for (const bool big : {false, true}) {
        PictureMetadata metadata;
        metadata.xmp = Utf16(kXmp, big, true);
        WriteBytes(dir_ / "utf16.webp", AddWebpChunks(webp, metadata));
        for (const auto& [format, name] : {std::pair{OutputFormat::Png, "utf16.png"},
                                           std::pair{OutputFormat::Jpeg, "utf16.jpg"}}) {
            ASSERT_EQ(Convert(dir_ / "utf16.webp", dir_ / name, format), ConvertOk) << name;
            EXPECT_EQ(RunExifTool(dir_ / name, {"Label"}).Get("Label"), "Varnel label")
                << name << (big ? " big-endian" : " little-endian");
        }
    }
}

TEST(XmpEncoding, Utf16InEitherOrderBecomesUtf8) {
    const std::string text = "<a b=\"\xC3\xA9\xF0\x9F\x98\x80\"/>";  // é and U+1F600
    // Written out by units, since the helper above cannot make the pair that stands for U+1F600:
    // 0x1F600 - 0x10000 is 0xF600, whose upper bits give 0xD83D and lower ten bits 0xDE00.
    const auto utf16 = [](bool big, bool mark) {
        Bytes out;
        if (mark) out = big ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
        static constexpr std::uint16_t kUnits[] = {u'<',   u'a',   u' ',   u'b', u'=', u'"',
                                                   0x00E9, 0xD83D, 0xDE00, u'"', u'/', u'>'};
        for (const std::uint16_t unit : kUnits) {
            out.push_back(static_cast<std::uint8_t>(big ? unit >> 8 : unit & 0xFF));
            out.push_back(static_cast<std::uint8_t>(big ? unit & 0xFF : unit >> 8));
        }
        return out;
    };
    struct Case {
        const char* name;
        Bytes in;
        std::string out;
    };
    Bytes lone = utf16(false, false);
    // The pair is units 7 and 8, so its low half lies in bytes 16 and 17. The high half left alone
    // must come out as U+FFFD, which is EF BF BD in UTF-8.
    lone.erase(lone.begin() + 16, lone.begin() + 18);  // the low half of the pair
    Bytes withMark = {0xEF, 0xBB, 0xBF};
    withMark.insert(withMark.end(), text.begin(), text.end());
    // Rows without a mark leave the byte order to be told from the text itself. A UTF-8 mark is
    // expected to be dropped, and plain UTF-8 to pass unchanged.
    const Case cases[] = {
        {"little-endian, marked", utf16(false, true), text},
        {"big-endian, marked", utf16(true, true), text},
        {"little-endian", utf16(false, false), text},
        {"big-endian", utf16(true, false), text},
        {"unpaired surrogate", lone, "<a b=\"\xC3\xA9\xEF\xBF\xBD\"/>"},
        {"UTF-8 with a mark", withMark, text},
        {"UTF-8", AsBytes(text), text},
    };
    for (const Case& c : cases) {
        Bytes xmp = c.in;
        NormaliseXmpEncoding(xmp);
        EXPECT_EQ(std::string(xmp.begin(), xmp.end()), c.out) << c.name;
    }
}

double MeanDifference(const RasterImage& a, const RasterImage& b) {
    // Pictures that differ in size get 255, the greatest mean that byte samples can reach, so they
    // fail any sensible limit instead of being compared pixel by pixel.
    if (a.width() != b.width() || a.height() != b.height()) return 255;
    const Bytes pa = Pixels(a), pb = Pixels(b);
    if (pa.size() != pb.size()) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) sum += std::abs(pa[i] - pb[i]);
    return sum / static_cast<double>(pa.size());
}

// A source stored turned, with its EXIF Orientation saying so: an AVIF output shows it upright
// through its rotation and mirror properties, a TIFF output says the same Orientation, and both
// say 1 once --auto-orient has turned the pixels.
TEST_F(TagFormats, OrientationAgreesWithThePixels) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string label = "orientation " + std::to_string(orientation);
        ExifFixture fields;
        fields.orientation = orientation;
        // The stored picture is 32 x 16 and not square, so a missing or needless quarter turn
        // shows up as a difference in size.
        WriteBytes(dir_ / "turned.jpg", PlainJpeg(32, 16, {ExifMarker(BuildExif(fields))}));
        // The upright picture, as --auto-orient makes it, losslessly.
        ASSERT_EQ(Convert(dir_ / "turned.jpg", dir_ / "upright.png", OutputFormat::Png, true),
                  ConvertOk);
        Picture upright;
        ASSERT_EQ(DecodeWideFile(dir_ / "upright.png", upright), ConvertOk);
        ASSERT_EQ(Convert(dir_ / "turned.jpg", dir_ / "turned.avif", OutputFormat::Avif),
                  ConvertOk);
        Picture shown;  // libheif applies the rotation and mirror properties
        ASSERT_EQ(DecodeWideFile(dir_ / "turned.avif", shown), ConvertOk) << label;
        // A mean of under 12 levels out of 255 leaves room for coding loss; a picture with its
        // sides swapped scores 255.
        EXPECT_LT(MeanDifference(shown.image, upright.image), 12) << label;

        ASSERT_EQ(Convert(dir_ / "turned.jpg", dir_ / "turned.tif", OutputFormat::Tiff), ConvertOk);
        ASSERT_EQ(Convert(dir_ / "turned.jpg", dir_ / "upright.tif", OutputFormat::Tiff, true),
                  ConvertOk);
        const auto tags = ExifToolTags({dir_ / "turned.tif", dir_ / "upright.tif"});
        EXPECT_TRUE(
            Has(tags.at(dir_ / "turned.tif"), "IFD0:Orientation=" + std::to_string(orientation)))
            << label;
        // Without auto-orient the pixels stay as stored, so the width is 32 for all eight values
        // and the tag alone carries the turn.
        EXPECT_TRUE(Has(tags.at(dir_ / "turned.tif"), "IFD0:ImageWidth=32")) << label;
        EXPECT_TRUE(Has(tags.at(dir_ / "upright.tif"), "IFD0:Orientation=1")) << label;
        // Orientations 5 to 8 include a quarter turn, which swaps the sides: 32 x 16 becomes 16
        // wide. Values 1 to 4 keep the width of 32.
        EXPECT_TRUE(Has(tags.at(dir_ / "upright.tif"),
                        std::string("IFD0:ImageWidth=") + (orientation >= 5 ? "16" : "32")))
            << label;
    }
}

// A TIFF output with EXIF tags is made in memory and handed to Exiv2 before it goes out: a block
// Exiv2 cannot read leaves the file without those tags, and a write that fails leaves no target.
TEST(TiffOutputWithTags, BrokenBlocksAndFailedWritesLoseNothing) {
    TempDir dir;
    // A correct little-endian TIFF header whose first directory is said to lie at 0x7FFFFFF0, far
    // beyond these 12 bytes.
    Bytes broken = {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
    WriteBytes(dir / "broken.jpg", PlainJpeg(16, 12, {ExifMarker(broken), XmpMarker(kXmp)}));
    WriteBytes(dir / "camera.jpg", PlainJpeg(16, 12, {ExifMarker(BuildExif({}))}));
    ASSERT_EQ(Convert(dir / "broken.jpg", dir / "broken.tif", OutputFormat::Tiff), ConvertOk);
    Picture written, source;
    ASSERT_EQ(DecodeWideFile(dir / "broken.tif", written), ConvertOk);
    ASSERT_EQ(DecodeWideFile(dir / "broken.jpg", source), ConvertOk);
    EXPECT_EQ(Pixels(written.image), Pixels(source.image));
    // The XMP came in beside the broken EXIF block and must not be lost with it.
    EXPECT_EQ(written.metadata.xmp, AsBytes(kXmp));
    ASSERT_EQ(Convert(dir / "camera.jpg", dir / "whole.tif", OutputFormat::Tiff), ConvertOk);
    // The size of a complete output, from which the limits below are derived. They make the write
    // fail at the start, halfway and one byte before the end.
    const auto whole = static_cast<long long>(ReadBytes(dir / "whole.tif").size());
    for (const long long allowed : {0LL, whole / 2, whole - 1}) {
        // Lives for one turn of the loop, so the files the test needs are written before any
        // failure is set up.
        ScopedWriteFailure failure(allowed);
        EXPECT_EQ(Convert(dir / "camera.jpg", dir / "failed.tif", OutputFormat::Tiff),
                  ConvertWriteFailed)
            << allowed;
        EXPECT_FALSE(Exists(dir / "failed.tif")) << allowed;
    }
}

// Conversions on several threads at once each keep their tags (Exiv2 is shared by all of them).
TEST(TagsOnThreads, ConcurrentConversionsKeepTheirTags) {
    TempDir dir;
    // An APP13 marker holds this signature and a NUL before its resources, and the IPTC records
    // sit inside one of those.
    Bytes app13 = AsBytes("Photoshop 3.0");
    app13.push_back(0);
    const Bytes records = IptcCity("Varnel");
    const Bytes resources = InResources(records);
    app13.insert(app13.end(), resources.begin(), resources.end());
    WriteBytes(
        dir / "camera.jpg",
        PlainJpeg(16, 12, {ExifMarker(BuildExif({})), XmpMarker(kXmp), JpegMarker{0xED, app13}}));
    // Made before any thread starts: it is the source for the conversions back to JPEG, and the
    // threads only read the two sources.
    ASSERT_EQ(Convert(dir / "camera.jpg", dir / "camera.tif", OutputFormat::Tiff), ConvertOk);
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    // Each thread writes its own element and the vector does not grow, so no lock is needed.
    // Elements of a vector<bool> would share bytes between threads.
    std::vector<int> good(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // run. Everything taken by reference outlives the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                const std::string name = std::to_string(t) + "-" + std::to_string(round);
                // Neighbouring threads start in opposite directions and each alternates, so
                // reading and writing of both formats overlap. Every thread makes two TIFFs and
                // two JPEGs.
                const bool toTiff = (t + round) % 2 == 0;
                const std::string output = dir / (name + (toTiff ? ".tif" : ".jpg"));
                if (Convert(dir / (toTiff ? "camera.jpg" : "camera.tif"), output,
                            toTiff ? OutputFormat::Tiff : OutputFormat::Jpeg) != ConvertOk) {
                    continue;
                }
                Picture picture;
                // The IPTC is compared with the bare records, without the resource wrapper they
                // arrived in. A round that fails any part is simply not counted.
                if (DecodeWideFile(output, picture) == ConvertOk &&
                    picture.metadata.iptc == records && picture.metadata.xmp == AsBytes(kXmp) &&
                    !picture.metadata.exif.empty()) {
                    ++good[t];
                }
            }
        });
    }
    // The counts may be read only after every thread has been joined.
    for (std::thread& thread : threads) thread.join();
    // Four good rounds are expected from each thread; a lower number shows by its position which
    // thread lost something.
    EXPECT_EQ(good, std::vector<int>(kThreads, 4));
}

TEST(ExifOrientationTag, SetInPlaceAddedOrMadeAlone) {
    struct Case {
        const char* name;
        Bytes exif;
        int value;
        bool stillEmpty;
    };
    // The blocks start with 3 and 2 and are asked for 6 and 8, so a call that changed nothing
    // would be noticed. The two byte orders check that the value is written in the block's own
    // order.
    ExifFixture big;
    big.orientation = 3;
    big.bigEndian = true;
    ExifFixture little;
    little.orientation = 2;
    const Case cases[] = {
        {"big-endian tag", BuildExif(big), 6, false},
        {"little-endian tag", BuildExif(little), 8, false},
        {"block without the tag", BuildExif({}), 5, false},
        {"no block", {}, 7, false},
        {"no block, upright", {}, 1, true},
    };
    // With no block, a value of 7 needs a new one to hold it, while 1 is what a missing tag
    // already means, so the block stays empty and the call still succeeds.
    for (const Case& c : cases) {
        Bytes exif = c.exif;
        ASSERT_TRUE(SetExifOrientation(exif, c.value)) << c.name;
        EXPECT_EQ(exif.empty(), c.stillEmpty) << c.name;
        if (!c.stillEmpty) {
            EXPECT_EQ(FindExifOrientation(exif).value, c.value) << c.name;
        }
    }
    // The block's other tags stay.
    Bytes added = BuildExif({});
    ASSERT_TRUE(SetExifOrientation(added, 5));
    TempDir dir;
    WriteBytes(dir / "added.jpg", PlainJpeg(8, 8, {ExifMarker(added)}));
    // The skip stands this late so that the checks above, which do not need exiftool, run on every
    // machine.
    if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
    const ExifToolValues read =
        RunExifTool(dir / "added.jpg", {"Model", "GPSLatitude", "Orientation"});
    EXPECT_EQ(read.Get("Model"), "Varnel Test Camera");
    // Values are compared as plain numbers, so the latitude is 48.5 rather than degrees and
    // minutes, and the orientation below is 5 rather than a description in words.
    EXPECT_EQ(read.Get("GPSLatitude"), "48.5");
    EXPECT_EQ(read.Get("Orientation"), "5");
}

}  // namespace
}  // namespace varnel::test
