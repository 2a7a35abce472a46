/*
 * Replaces folders in the source list by the pictures found in their trees. Each root is resolved
 * once to its canonical path, then walked recursively, with the results appended to one new list
 * that takes the place of the old one only when every walk succeeded. The canonical path serves
 * solely to judge symbolic links; the names handed on keep the root as the user wrote it.
 */
#include "converter/cli/source_tree.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace varnel {
namespace {

namespace fs = std::filesystem;

bool PictureExtension(const fs::path& path) {
    static constexpr std::array<std::string_view, 16> kExtensions = {
        ".jpg",  ".jpeg", ".jpe",  ".jfif", ".png",  ".bmp",  ".dib", ".tif",
        ".tiff", ".gif",  ".webp", ".heic", ".heif", ".avif", ".pcx", ".pcd"};
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// Compares whole path components, not characters: /a/pics2/x.jpg is not inside /a/pics, although
// the text begins the same. Both paths must be canonical, or a ".." could mislead it.
bool Inside(const fs::path& path, const fs::path& root) {
    const auto [end, _] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return end == root.end();
}

// The pictures of one folder and those below it, in name order folder by folder, appended as
// root + "/" + the path inside the tree.
bool Walk(const std::string& root, const fs::path& canonicalRoot, const std::string& inside,
          std::vector<std::string>& found, std::string& error) {
    const fs::path folder = inside.empty() ? fs::path(root) : fs::path(root) / inside;
    std::error_code failure;
    std::vector<fs::directory_entry> entries;
    // An error ends the loop both when the folder cannot be opened and when a later step fails, so
    // the check below covers either case.
    for (fs::directory_iterator it(folder, failure), end; !failure && it != end;
         it.increment(failure)) {
        entries.push_back(*it);
    }
    if (failure) {
        error = "cannot read the folder " + folder.string() + ": " + failure.message();
        return false;
    }
    // Directory iteration has no defined order; sorting makes the list the same on every run.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path().filename().string() < b.path().filename().string();
              });
    std::vector<std::string> folders;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string path = inside.empty() ? name : inside + "/" + name;
        std::error_code ignored;
        // Links are tested first because is_directory and is_regular_file follow them, and a link
        // to a parent folder could otherwise make the walk endless.
        if (entry.is_symlink(ignored)) {
            const fs::path target = fs::weakly_canonical(entry.path(), ignored);
            if (ignored || !fs::is_regular_file(target, ignored) ||
                !Inside(target, canonicalRoot)) {
                continue;  // a link to a folder, or out of the tree
            }
        } else if (entry.is_directory(ignored)) {
            folders.push_back(path);
            continue;
        } else if (!entry.is_regular_file(ignored)) {
            continue;
        }
        if (PictureExtension(entry.path())) found.push_back(root + "/" + path);
    }
    // Subfolders wait until the folder's own files are listed: with a/x.jpg and b.jpg, b.jpg comes
    // first.
    for (const std::string& below : folders) {
        if (!Walk(root, canonicalRoot, below, found, error)) return false;
    }
    return true;
}

}  // namespace

bool ExpandSourceTrees(CliOptions& options, std::string& error) {
    std::vector<std::string> sources;
    for (const std::string& source : options.sources) {
        std::error_code failure;
        // A path that is missing or cannot be examined is not a folder here and stays in the list
        // as it is.
        if (source == "-" || !fs::is_directory(source, failure)) {
            sources.push_back(source);
            continue;
        }
        // "pics//" becomes "pics", so joined names get a single slash; a lone "/" is kept.
        std::string root = source;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        const fs::path canonicalRoot = fs::canonical(root, failure);
        if (failure) {
            error = "cannot read the folder " + root + ": " + failure.message();
            return false;
        }
        if (!Walk(root, canonicalRoot, "", sources, error)) return false;
        options.treeRoots.push_back(root);
    }
    options.sources = std::move(sources);
    return true;
}

}  // namespace varnel
