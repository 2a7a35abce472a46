/*
 * Splits and joins names and paths purely as text, without touching the disk, so "..", links and
 * doubled slashes are not resolved. Each function returns its own copy, independent of the views
 * passed in.
 */
#include "core/paths.h"

namespace core {

NameParts SplitExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

std::string BaseName(std::string_view name) {
    return SplitExtension(name).base;
}

std::string FileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    // The text before this slash is empty, so the root is named explicitly.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder gets the slash too: "" and "a" give "/a".
    if (!path.ends_with('/')) path += '/';
    path += name;
    return path;
}

std::string WithoutTrailingSlash(std::string_view folder) {
    if (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
    return std::string(folder);
}

std::string ExpandHome(std::string_view path, std::string_view home) {
    if (path == "~") return std::string(home);
    if (!path.starts_with("~/")) return std::string(path);
    if (home.ends_with('/')) home.remove_suffix(1);  // the root "/" joins as ""
    // substr(1) drops only the "~" and keeps its slash: "~/a" under "/home/me" gives "/home/me/a".
    return std::string(home) + std::string(path.substr(1));
}

}  // namespace core
