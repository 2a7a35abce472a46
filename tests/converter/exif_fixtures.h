// EXIF blocks made by the tests, and exiftool's view of a file, for the tests of the tags
// varnel-convert keeps.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"

namespace varnel::test {

// A TIFF-structured EXIF block: IFD0 with Model and Orientation (0: none), an EXIF directory with
// DateTimeOriginal and a GPS directory with the latitude (degrees, north). bigEndian: "MM" order.
struct ExifFixture {
    std::string model = "Varnel Test Camera";
    std::string dateTaken = "2021:06:15 12:34:56";
    int latitudeDegrees = 48;
    int latitudeMinutes = 30;
    int orientation = 0;
    bool bigEndian = false;
};
Bytes BuildExif(const ExifFixture& fields);

// exiftool's printed values of the given tags ("-Model" style names) for a file: tag name to
// value, absent tags left out. Empty map and ok false when exiftool cannot be run.
struct ExifToolValues {
    bool ok = false;
    std::vector<std::pair<std::string, std::string>> values;
    std::string Get(const std::string& tag) const;
};
ExifToolValues RunExifTool(const std::string& path, const std::vector<std::string>& tags);
bool HaveExifTool();

// Writes tags into the file in place with exiftool; each argument is passed as one word
// ("-Model=Camera", "-ICC_Profile<=profile.icc"). False when exiftool fails.
bool ExifToolWrite(const std::string& path, const std::vector<std::string>& arguments);

// Every tag exiftool finds in each file ("exiftool -a -G1 -s -n"), as "Group:Tag=value" lines in
// its order; one exiftool run for all the files. Files it cannot read have no lines.
std::map<std::string, std::vector<std::string>> ExifToolTags(const std::vector<std::string>& paths);

}  // namespace varnel::test
