// Name and path rules every window shares. Names are bare file names without a
// folder; paths use "/" and a folder is held without a trailing "/" except the
// root "/". Texts are bytes (UTF-8 in practice).
#pragma once

#include <string>
#include <string_view>

namespace core {

// A file name split at its last ".": the extension keeps its dot; a name with no
// "." is all base name with an empty extension ("a.b.c.jpg" -> "a.b.c" + ".jpg",
// "scan" -> "scan" + "", ".png" -> "" + ".png").
struct NameParts {
    std::string base;
    std::string extension;
};
NameParts SplitExtension(std::string_view name);

// The text before the last "." of name; the whole name when it has none.
std::string BaseName(std::string_view name);

// The last component of a path (the text after its last "/"); path itself when
// it has no "/".
std::string FileNameOf(std::string_view path);

// The folder part of a path: the text before its last "/", "/" for a file in the
// root, "." for a bare name.
std::string FolderOf(std::string_view path);

// A folder and a bare name joined with one "/"; the root "/" gets no second "/".
std::string JoinPath(std::string_view folder, std::string_view name);

// A folder as the program holds it: one trailing "/" dropped, the root "/" kept.
std::string WithoutTrailingSlash(std::string_view folder);

// A typed path with a leading "~" read as the home folder, as shells and file
// dialogs read it: "~" alone is home, "~/rest" is home joined with rest (with
// rest's trailing "/" kept). Any other text, "~user" and "a/~" included, comes
// back as it is.
std::string ExpandHome(std::string_view path, std::string_view home);

}  // namespace core
