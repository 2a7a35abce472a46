/*
 * Builds a small EXIF block in memory and runs the exiftool program to read or write the tags of
 * files. BuildExif drives ExifWriter, which appends to a single buffer: an entry whose data comes
 * later first gets a zero offset, and the real one is patched in once the data's position is
 * known. The exiftool functions hand a command line to the shell; the readers parse the printed
 * lines from a pipe, the others look only at the exit status.
 */
#include "exif_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace varnel::test {

namespace {

// A TIFF-structured block written in one byte order, with offsets patched in as parts land.
class ExifWriter {
  public:
    explicit ExifWriter(bool bigEndian) : big_(bigEndian) {}
    Bytes& bytes() { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

    void U16(std::uint32_t value) { Put(value, 2); }
    void U32(std::uint32_t value) { Put(value, 4); }
    void PatchU32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            // Same byte order as Put, but over four bytes that are already there: at + 4 must not
            // pass the end of the buffer.
            const int shift = big_ ? 24 - 8 * i : 8 * i;
            bytes_[at + i] = static_cast<std::uint8_t>(value >> shift);
        }
    }
    // An entry whose value lies elsewhere: returns where its offset goes.
    std::size_t Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count) {
        U16(tag);
        U16(type);
        U32(count);
        const std::size_t at = size();
        U32(0);
        return at;
    }
    // An entry holding one SHORT in place.
    void ShortEntry(std::uint16_t tag, std::uint16_t value) {
        U16(tag);
        U16(3);
        U32(1);
        // A SHORT fills the first two of the four value bytes in either byte order, so the zero
        // padding follows it.
        U16(value);
        U16(0);
    }
    void Text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
    }

  private:
    void Put(std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            // For 0x0112 in two bytes, big-endian shifts by 8 and then 0, giving 01 12;
            // little-endian gives 12 01.
            const int shift = big_ ? 8 * (bytes - 1 - i) : 8 * i;
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    bool big_;
    Bytes bytes_;
};

}  // namespace

Bytes BuildExif(const ExifFixture& fields) {
    ExifWriter w(fields.bigEndian);
    Bytes& b = w.bytes();
    b = fields.bigEndian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    // Offsets count from the byte-order mark at position 0; IFD0 starts at 8, right after this
    // field.
    w.U32(8);
    const bool oriented = fields.orientation != 0;
    // The count must match the entries written below. TIFF wants them in ascending tag order,
    // hence the orientation between the model and the two directory pointers.
    w.U16(oriented ? 4 : 3);
    const std::size_t modelAt =
        w.Entry(0x0110, 2, static_cast<std::uint32_t>(fields.model.size() + 1));
    if (oriented) w.ShortEntry(0x0112, static_cast<std::uint16_t>(fields.orientation));
    const std::size_t exifAt = w.Entry(0x8769, 4, 1);
    const std::size_t gpsAt = w.Entry(0x8825, 4, 1);
    w.U32(0);
    // The model text lands just behind the directory: without orientation that is 8 + 2 + 3 * 12 +
    // 4 = 50.
    w.PatchU32(modelAt, static_cast<std::uint32_t>(w.size()));
    w.Text(fields.model);

    w.PatchU32(exifAt, static_cast<std::uint32_t>(w.size()));
    w.U16(1);
    const std::size_t dateAt =
        w.Entry(0x9003, 2, static_cast<std::uint32_t>(fields.dateTaken.size() + 1));
    w.U32(0);
    w.PatchU32(dateAt, static_cast<std::uint32_t>(w.size()));
    w.Text(fields.dateTaken);

    w.PatchU32(gpsAt, static_cast<std::uint32_t>(w.size()));
    w.U16(3);
    w.U16(0x0000);  // GPSVersionID 2.2.0.0, in place
    w.U16(1);
    w.U32(4);
    b.insert(b.end(), {2, 2, 0, 0});
    w.U16(0x0001);  // GPSLatitudeRef "N", in place
    w.U16(2);
    w.U32(2);
    b.insert(b.end(), {'N', 0, 0, 0});
    const std::size_t latitudeAt = w.Entry(0x0002, 5, 3);
    w.U32(0);
    w.PatchU32(latitudeAt, static_cast<std::uint32_t>(w.size()));
    // Each value is a numerator over 1, so the defaults give 48/1, 30/1 and 0/1, which is 48.5
    // degrees.
    for (const std::uint32_t value :
         {std::uint32_t(fields.latitudeDegrees), std::uint32_t(fields.latitudeMinutes), 0u}) {
        w.U32(value);
        w.U32(1);
    }
    return b;
}

// The first match wins. The placeholder keeps a tag that was not printed apart from one with an
// empty value.
std::string ExifToolValues::Get(const std::string& tag) const {
    for (const auto& [name, value] : values) {
        if (name == tag) return value;
    }
    return "(absent)";
}

bool HaveExifTool() {
    return std::system("exiftool -ver >/dev/null 2>&1") == 0;
}

ExifToolValues RunExifTool(const std::string& path, const std::vector<std::string>& tags) {
    std::string command = "exiftool -n -s";
    for (const std::string& tag : tags) command += " -" + tag;
    command += " '" + path + "' 2>/dev/null";
    ExifToolValues result;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return result;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // Only the first colon splits the line, so a date such as 2021:06:15 12:34:56 stays whole
        // in the value.
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos) continue;
        std::string name = text.substr(0, colon);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        const std::size_t start = text.find_first_not_of(' ', colon + 1);
        result.values.emplace_back(name, start == std::string::npos ? "" : text.substr(start));
    }
    // The exit status is known only after closing. release() takes the stream from the pointer,
    // whose deleter would otherwise call pclose a second time.
    result.ok = pclose(pipe.release()) == 0;
    return result;
}

namespace {

// The word in single quotes for the shell.
std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    // A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

bool ExifToolWrite(const std::string& path, const std::vector<std::string>& arguments) {
    std::string command = "exiftool -q -q -overwrite_original";
    // Quoting keeps the shell from taking the < of "-ICC_Profile<=profile.icc" as a redirection.
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    command += " " + Quoted(path) + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::map<std::string, std::vector<std::string>> ExifToolTags(
    const std::vector<std::string>& paths) {
    std::map<std::string, std::vector<std::string>> tags;
    std::string command = "exiftool -a -G1 -s -n";
    for (const std::string& path : paths) command += " " + Quoted(path);
    command += " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return tags;
    // One file alone has no "======== path" line before its tags.
    std::string current = paths.size() == 1 ? paths[0] : std::string();
    std::string text;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, pipe.get()) != nullptr) {
        text += chunk;
        if (text.empty() || text.back() != '\n') continue;  // a long line goes on
        text.pop_back();
        if (text.rfind("======== ", 0) == 0) {
            current = text.substr(9);
        } else if (text.size() > 2 && text[0] == '[') {
            const std::size_t close = text.find(']');
            // The search starts behind the group's bracket: "[IFD0] Model : Varnel Test Camera" is
            // stored as "IFD0:Model=Varnel Test Camera".
            const std::size_t colon = text.find(" : ", close);
            if (close != std::string::npos && colon != std::string::npos) {
                std::string name = text.substr(close + 1, colon - close - 1);
                name.erase(0, name.find_first_not_of(' '));
                name.erase(name.find_last_not_of(' ') + 1);
                tags[current].push_back(text.substr(1, close - 1) + ":" + name + "=" +
                                        text.substr(colon + 3));
            }
        }
        text.clear();
    }
    return tags;
}

}  // namespace varnel::test
