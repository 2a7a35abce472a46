/*
 * Collects the files that failed in a batch and turns them into the closing message. Each failure
 * is kept as a name with its bare error code; the Chinese wording is looked up only when
 * completionText builds the list that it hands to CompletionText.
 */
#include "fileops/failure_report.h"

#include "browser/completion_text.h"

namespace fileops {

using platform::FileError;

QString FailureReason(FileError error) {
    switch (error) {
        case FileError::None:
            return QString();
        case FileError::Missing:
            return QStringLiteral("文件不存在");
        case FileError::PermissionDenied:
            return QStringLiteral("没有权限");
        case FileError::NameTaken:
            return QStringLiteral("名称已被占用");
        case FileError::SameFile:
            return QStringLiteral("源文件与目标是同一文件");
        case FileError::DiskFull:
            return QStringLiteral("磁盘已满");
        case FileError::BadName:
            return QStringLiteral("名称无效");
        case FileError::NameTooLong:
            return QStringLiteral("名称过长");
        case FileError::IsFolder:
            return QStringLiteral("是文件夹");
        case FileError::CrossDevice:
            return QStringLiteral("无法跨磁盘移动");
        // Other leaves the switch for the general read/write wording below, which also serves a
        // value outside the enumerators. As there is no default label, a compiler can warn when a
        // new enumerator lacks its case.
        case FileError::Other:
            break;
    }
    return QStringLiteral("读写错误");
}

void FailureReport::add(const QString& name, FileError error) {
    if (error != FileError::None) failures_.push_back({name, error});
}

QString FailureReport::completionText(const QString& completion) const {
    QList<NamedFailure> named;
    for (const Failure& failure : failures_) {
        named.append({failure.name, FailureReason(failure.error)});
    }
    return CompletionText(completion, named);
}

}  // namespace fileops
