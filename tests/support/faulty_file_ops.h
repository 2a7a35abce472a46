#pragma once

#include <QFile>
#include <QString>
#include <functional>
#include <vector>

#include "platform/file_ops.h"

namespace platform {

// Test double for FileOps: passes every step to the system's file operations
// and records it, unless a hook intervenes. `before` runs first (it may change
// the disk, for example take a name just before a rename); then `fault` may
// answer an error, and the step is not carried out. A copy that fails with
// partialBytes >= 0 first writes that many bytes of the source into the
// target, as a copy that broke off mid-file would.
class FaultyFileOps final : public FileOps {
  public:
    enum class Step {
        Exists,
        Identify,
        CopyToNew,
        RenameReplacing,
        RenameNoReplace,
        Remove,
        SyncFolder
    };
    struct Call {
        Step step;
        QString path;
        QString other;  // the second path of a copy or rename
    };

    std::vector<Call> calls;
    std::function<void(Step, const QString& path, const QString& other)> before;
    std::function<FileError(Step, const QString& path, const QString& other)> fault;
    qint64 partialBytes = -1;

    bool exists(const QString& path) override {
        if (const FileError error = intervene(Step::Exists, path, {}); error != FileError::None) {
            return error == FileError::NameTaken;
        }
        return real().exists(path);
    }
    FileError identify(const QString& path, FileIdentity& identity) override {
        if (const FileError error = intervene(Step::Identify, path, {}); error != FileError::None) {
            return error;
        }
        return real().identify(path, identity);
    }
    FileError copyToNew(const QString& source, const QString& target) override {
        if (const FileError error = intervene(Step::CopyToNew, source, target);
            error != FileError::None) {
            if (partialBytes >= 0) writePart(source, target);
            return error;
        }
        return real().copyToNew(source, target);
    }
    FileError renameReplacing(const QString& from, const QString& to) override {
        if (const FileError error = intervene(Step::RenameReplacing, from, to);
            error != FileError::None) {
            return error;
        }
        return real().renameReplacing(from, to);
    }
    FileError renameNoReplace(const QString& from, const QString& to) override {
        if (const FileError error = intervene(Step::RenameNoReplace, from, to);
            error != FileError::None) {
            return error;
        }
        return real().renameNoReplace(from, to);
    }
    FileError remove(const QString& path) override {
        if (const FileError error = intervene(Step::Remove, path, {}); error != FileError::None) {
            return error;
        }
        return real().remove(path);
    }
    FileError syncFolder(const QString& folder) override {
        if (const FileError error = intervene(Step::SyncFolder, folder, {});
            error != FileError::None) {
            return error;
        }
        return real().syncFolder(folder);
    }

    // The recorded calls of one step.
    std::vector<Call> callsOf(Step step) const {
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.step == step) found.push_back(call);
        }
        return found;
    }

  private:
    static FileOps& real() { return systemFileOps(); }

    FileError intervene(Step step, const QString& path, const QString& other) {
        calls.push_back({step, path, other});
        if (before) before(step, path, other);
        return fault ? fault(step, path, other) : FileError::None;
    }

    void writePart(const QString& source, const QString& target) const {
        QFile in(source);
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::NewOnly)) return;
        out.write(in.read(partialBytes));
    }
};

}  // namespace platform
