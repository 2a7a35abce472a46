#include "converter/cli/name_list.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace varnel {
namespace {

// Why name, the count'th of the list, cannot be a path; empty when it can.
std::string UnfitName(const std::string& name, std::size_t count) {
    const std::string where = "not understood: name " + std::to_string(count) + " ";
    if (name.empty()) return where + "is empty";
    if (name.find('\0') != std::string::npos) {
        return where + "holds a NUL byte (-0 lists end names with NUL)";
    }
    return {};
}

// ReadNameList, telling in unfit whether it failed for a name rather than for reading.
bool ReadNames(std::FILE* file, bool nulSeparated, std::vector<std::string>& names,
               std::string& error, bool& unfit) {
    unfit = false;
    const int end = nulSeparated ? '\0' : '\n';
    std::vector<std::string> read;
    std::string name;
    bool open = false;  // a name has begun and its end is not yet read
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c != end) {
            name += static_cast<char>(c);
            open = true;
            continue;
        }
        // A list written with CRLF line ends (by a Windows tool) ends its lines with "\r\n".
        if (!nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
        read.push_back(std::move(name));
        name.clear();
        open = false;
    }
    if (std::ferror(file)) {
        error = std::strerror(errno);
        return false;
    }
    if (open) {
        if (!nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
        read.push_back(std::move(name));
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        error = UnfitName(read[i], i + 1);
        unfit = !error.empty();
        if (unfit) return false;
    }
    names.insert(names.end(), read.begin(), read.end());
    return true;
}

// The message of a list that ReadNames refused, named by what.
std::string ListError(const std::string& what, const std::string& error, bool unfit) {
    return unfit ? "the list of files " + what + " is " + error
                 : "cannot read the list of files " + what + ": " + error;
}

}  // namespace

bool ReadNameList(std::FILE* file, bool nulSeparated, std::vector<std::string>& names,
                  std::string& error) {
    bool unfit = false;
    return ReadNames(file, nulSeparated, names, error, unfit);
}

bool LoadNameList(const std::string& path, bool nulSeparated, std::vector<std::string>& names,
                  std::string& error) {
    bool unfit = false;
    if (path == "-") {
        if (ReadNames(stdin, nulSeparated, names, error, unfit)) return true;
        error = ListError("from standard input", error, unfit);
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        error = "cannot open the list of files '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (ReadNames(file.get(), nulSeparated, names, error, unfit)) return true;
    error = ListError("'" + path + "'", error, unfit);
    return false;
}

}  // namespace varnel
