/*
 * Splits a stream into names at line ends or NULs, byte by byte, and puts the name of the list in
 * front of the reason when reading fails.
 */
#include "converter/cli/name_list.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace varnel {

bool ReadNameList(std::FILE* file, bool nulSeparated, std::vector<std::string>& names,
                  std::string& error) {
    const int end = nulSeparated ? '\0' : '\n';
    std::string name;
    // c is an int so that EOF stays apart from a byte 0xFF, which a name may hold.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c != end) {
            name += static_cast<char>(c);
        } else if (!name.empty()) {
            names.push_back(std::move(name));
            // A moved-from string holds an unspecified value, so it is emptied before the next
            // name.
            name.clear();
        }
    }
    if (std::ferror(file)) {
        error = std::strerror(errno);
        return false;
    }
    // The last name may lack its end mark: a list that stops right after "b" still yields b.
    if (!name.empty()) names.push_back(std::move(name));
    return true;
}

bool LoadNameList(const std::string& path, bool nulSeparated, std::vector<std::string>& names,
                  std::string& error) {
    if (path == "-") {
        if (ReadNameList(stdin, nulSeparated, names, error)) return true;
        error = "cannot read the list of files from standard input: " + error;
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        error = "cannot open the list of files '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (ReadNameList(file.get(), nulSeparated, names, error)) return true;
    error = "cannot read the list of files '" + path + "': " + error;
    return false;
}

}  // namespace varnel
