#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <system_error>

// A scratch folder for one test, removed with everything in it afterwards, by
// the names' bytes: also files whose names Qt cannot spell.
class TestFolder {
  public:
    TestFolder() { dir_.setAutoRemove(false); }
    ~TestFolder() {
        if (!dir_.isValid()) return;
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString(), ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // Creates (or replaces) a file with the given content; returns its path.
    QString write(const QString& name, const QByteArray& content = "x") const {
        QFile out(file(name));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(content);
        return file(name);
    }
    QString mkdir(const QString& name) const {
        QDir(path()).mkpath(name);
        return file(name);
    }

  private:
    QTemporaryDir dir_;
};
