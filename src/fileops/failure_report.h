#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/file_ops.h"

namespace fileops {

// The reason for a failure as the messages word it, in Chinese.
QString FailureReason(platform::FileError error);

// The files of one batch run that failed, in the order they failed.
class FailureReport {
  public:
    // Records name as failed with error; FileError::None records nothing.
    void add(const QString& name, platform::FileError error);
    int count() const { return static_cast<int>(failures_.size()); }
    // The completion message with, when files failed, how many and the first
    // few names with their reasons below it.
    QString completionText(const QString& completion) const;

  private:
    struct Failure {
        QString name;
        platform::FileError error;
    };
    std::vector<Failure> failures_;
};

}  // namespace fileops
