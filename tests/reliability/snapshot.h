// What a folder tree holds, read through raw (byte) names, for before-and-after
// comparisons in the fault tables.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdio>
#include <map>

// Files on disk below a folder, by relative raw path: file bytes, or a link's target.
using Snapshot = std::map<QByteArray, QByteArray>;

inline void Walk(const QByteArray& root, const QByteArray& relative, Snapshot& out) {
    const QByteArray folder = relative.isEmpty() ? root : root + "/" + relative;
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name = entry->d_name;
        if (name == "." || name == "..") continue;
        const QByteArray rel = relative.isEmpty() ? name : relative + "/" + name;
        const QByteArray full = root + "/" + rel;
        struct stat info {};
        if (::lstat(full.constData(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            out[rel + "/"] = "folder";
            Walk(root, rel, out);
        } else if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(full.constData(), target, sizeof target);
            out[rel] = "link:" + QByteArray(target, length < 0 ? 0 : static_cast<int>(length));
        } else {
            QByteArray bytes;
            // Read through the raw name: the decoded one may not reach the file.
            if (FILE* in = std::fopen(full.constData(), "rb")) {
                char buffer[65536];
                size_t got;
                while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
                    bytes.append(buffer, static_cast<qsizetype>(got));
                }
                std::fclose(in);
            }
            out[rel] = bytes;
        }
    }
    ::closedir(dir);
}
