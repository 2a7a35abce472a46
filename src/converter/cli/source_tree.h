// Folder trees as sources of varnel-convert (-r): a folder given as a source stands for the
// pictures in it and in every folder below it, and their outputs mirror the tree under -o.
#pragma once

#include <string>

#include "converter/cli/options.h"

namespace varnel {

// Replaces each folder among options.sources by the picture files of its tree (by extension,
// in any letter case: .jpg .jpeg .jpe .jfif .png .bmp .dib .tif .tiff .gif .webp .heic .heif
// .avif .pcx .pcd), in name order folder by folder, and records the folder in options.treeRoots.
// Symbolic links to folders are not followed; a symbolic link to a file is taken only when the
// file lies inside the tree. False, with a message, when a folder cannot be read.
bool ExpandSourceTrees(CliOptions& options, std::string& error);

}  // namespace varnel
