// The fault table: every batch operation (copy, move, delete, rename, format
// conversion, size conversion) run over three files, the middle one meeting one fault: a disk that
// fills up or fails mid-file, a source that vanishes or turns into a folder, a destination folder
// that goes away, one file under two names, a name taken at the last moment, a failing cross-device
// move, and awkward files and names. Every row must leave each file that was on disk before intact
// (byte for byte) unless the operation reported that file done, leave no partial output and no
// temporary file, name the failed file in the completion message and carry on
// with the next file. Faults come through the file-operation seam, the
// converter's output seam (the conversions write through the converter) or,
// where mounting is allowed, a small tmpfs or a bind mount. Conversions run
// several files at once, so a fault meant for the subject is tied to its own
// output's steps.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "browser/folder_listing.h"
#include "conversion/format_step.h"
#include "conversion/format_window.h"
#include "conversion/size_step.h"
#include "conversion/size_window.h"
#include "converter/converter.h"
#include "fileops/file_actions.h"
#include "fileops/rename_window.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "snapshot.h"
#include "support/faulty_file_ops.h"
#include "support/faulty_output_files.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"
#include "support/strict_decode.h"
#include "support/test_host.h"
#include "ui_format_window.h"
#include "ui_rename_window.h"
#include "ui_size_window.h"

namespace {

using platform::FileError;
using Step = platform::FaultyFileOps::Step;
using OutputStep = varnel::FaultyOutputFiles::Step;
using conversion::OutputFormat;

enum class Op { Copy, Move, Delete, Rename, Format, Size };
bool IsConversion(Op op) {
    return op == Op::Format || op == Op::Size;
}
std::string OpName(Op op, OutputFormat format = OutputFormat::Png) {
    if (op == Op::Format) {
        switch (format) {
            case OutputFormat::Jpg:
                return "FormatToJpg";
            case OutputFormat::Png:
                return "FormatToPng";
            case OutputFormat::Bmp:
                return "FormatToBmp";
            case OutputFormat::Tif:
                return "FormatToTif";
        }
    }
    switch (op) {
        case Op::Copy:
            return "Copy";
        case Op::Move:
            return "Move";
        case Op::Delete:
            return "Delete";
        case Op::Rename:
            return "Rename";
        case Op::Format:
            break;
        case Op::Size:
            return "SizeToHalf";
    }
    return "";
}

// What the row demands of the faulted file (the subject).
enum class Expect {
    SubjectFails,       // the subject is reported failed, the others are done
    AllSucceed,         // nothing fails
    Either,             // the subject may be done or reported; the others are done
    SubjectOnwardFail,  // the subject and every later file fail (the others before it are done)
    SubjectFailsOthersEither,  // the subject fails; the others may be done or reported
    AllFail
};

// The file a target gives in the destination folder.
QString OutputName(Op op, const QString& name, OutputFormat format) {
    if (op == Op::Format) return conversion::FormatOutputName(name, format);
    if (op == Op::Size) return conversion::RouteForName(name).outputName;
    return name;
}

// A picture file's bytes: w x h pixels, noise when noisy (it compresses badly).
QByteArray Picture(int width, int height, bool noisy, QRgb colour = qRgb(40, 120, 200)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    if (noisy) {
        quint32 state = 12345;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                state = state * 1664525u + 1013904223u;
                image.setPixel(x, y, state >> 8);
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A tmpfs or bind mount for one row, undone on every path.
class Mount {
  public:
    Mount(const QString& where, const char* source, const char* type, unsigned long flags,
          const char* options)
        : where_(QFile::encodeName(where)) {
        mounted_ = ::mount(source, where_.constData(), type, flags, options) == 0;
    }
    ~Mount() {
        if (mounted_) ::umount2(where_.constData(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool mounted() const { return mounted_; }

  private:
    QByteArray where_;
    bool mounted_ = false;
};

// One run's disk and doubles: source folder "src" holding the targets, copy and
// move destination "dst", and "outside" for files the targets must not reach.
struct World {
    TestFolder root;
    QString src = root.mkdir("src");
    QString dst = root.mkdir("dst");
    QString outside = root.mkdir("outside");
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs installedDialogs{dialogs};
    platform::FaultyFileOps ops;
    platform::ScopedFileOps installedOps{ops};
    platform::ScriptedClock clock;
    platform::ScopedClock installedClock{clock};
    platform::ScriptedRandom random;
    platform::ScopedRandom installedRandom{random};
    varnel::FaultyOutputFiles outputs;
    varnel::ScopedOutputFiles installedOutputs{outputs};
    OutputFormat format = OutputFormat::Png;  // what the format conversion writes
    bool inPlace = false;                     // conversions write into the source folder
    TestHost host;
    std::vector<std::unique_ptr<Mount>> mounts;

    QString subject = QStringLiteral("b.jpg");
    // Conversions take no step through the file-operation seam: faults that come
    // "just before the subject's turn" are made before the run starts.
    bool immediate = false;
    // Raw relative paths the fault itself creates, changes or removes: not checked.
    std::set<QByteArray> external;
    // Set when the fault could not be arranged here (no mounting); the row is skipped.
    QString skipReason;
    // Runs after the operation for checks of the row's own.
    std::function<void(World&)> verify;

    QString output(Op op, const QString& name) const { return OutputName(op, name, format); }
    QString inSrc(const QString& name) const { return src + "/" + name; }
    QString inDst(const QString& name) const { return dst + "/" + name; }
    QByteArray rel(const QString& path) const {
        return QFile::encodeName(path).mid(QFile::encodeName(root.path()).size() + 1);
    }
    bool mount(const QString& where, const char* source, const char* type, unsigned long flags,
               const char* options) {
        mounts.push_back(std::make_unique<Mount>(where, source, type, flags, options));
        if (mounts.back()->mounted()) return true;
        skipReason =
            QStringLiteral("cannot mount here (%1 on %2)").arg(type ? type : "bind", where);
        return false;
    }
    // Makes step fail with error when its first path is the subject's source.
    void failOnSubject(Step step, FileError error) {
        const QString source = inSrc(subject);
        ops.fault = [=](Step s, const QString& path, const QString&) {
            return s == step && path == source ? error : FileError::None;
        };
    }
    // A move between file systems: the subject's rename answers CrossDevice, and
    // its copy meets error (None: the copy succeeds).
    void crossDeviceCopyFails(FileError error) {
        const QString source = inSrc(subject);
        ops.fault = [=](Step s, const QString& path, const QString&) {
            if (s == Step::RenameReplacing && path == source) return FileError::CrossDevice;
            return s == Step::CopyToNew && path == source ? error : FileError::None;
        };
        ops.partialBytes = 1000;
    }
    // Whether a converter step's path is the temporary file of the subject's output (all its steps
    // but the last take that path; the rename's second path is the output itself).
    bool isSubjectOutput(Op op, const std::string& path) const {
        const QString prefix = dst + "/." + output(op, subject) + ".";
        return QString::fromStdString(path).startsWith(prefix);
    }
    // Makes the converter's step fail with error on the subject's output; a failing
    // write breaks off half-way through its bytes.
    void failSubjectOutput(Op op, OutputStep step, int error) {
        outputs.fault = [=, this](const varnel::FaultyOutputFiles::Call& call) {
            return call.step == step && isSubjectOutput(op, call.path) ? error : 0;
        };
    }
    // Runs action once, just before the first step that touches the subject.
    void beforeSubject(std::function<void()> action) {
        if (immediate) {
            action();
            return;
        }
        const QString source = inSrc(subject);
        auto done = std::make_shared<bool>(false);
        ops.before = [=](Step, const QString& path, const QString&) {
            if (*done || path != source) return;
            *done = true;
            action();
        };
    }
};

struct FaultRow {
    const char* name;
    std::set<Op> ops;
    Expect expect;
    // Arranges the fault once the files are on disk; may set skipReason.
    std::function<void(World&, Op)> arrange;
    QByteArray subject = "b.jpg";  // the faulted file's raw name
    QByteArray subjectBytes = Picture(30, 20, false);
    std::map<Op, Expect> expectFor = {};      // exceptions to expect, by operation
    bool fromListing = false;                 // targets as the folder listing names them
    OutputFormat format = OutputFormat::Png;  // what the format conversion writes
    bool inPlace = false;   // conversions write over the sources (the same-folder question: Yes)
    bool unchosen = false;  // the operation acts on the files not chosen (none are)
};

const std::set<Op> kFileOps = {Op::Copy, Op::Move, Op::Delete, Op::Rename};
const std::set<Op> kAll = {Op::Copy, Op::Move, Op::Delete, Op::Rename, Op::Format, Op::Size};
const std::set<Op> kTransfers = {Op::Copy, Op::Move};
const std::set<Op> kWriters = {Op::Copy, Op::Move, Op::Format, Op::Size};
const std::set<Op> kConversions = {Op::Format, Op::Size};

// "测试.jpg" in GBK, as a Windows archive stores it: not valid UTF-8.
const QByteArray kNotUtf8Name = "\xb2\xe2\xca\xd4.jpg";

std::vector<FaultRow> Rows() {
    std::vector<FaultRow> rows;
    rows.push_back({"DiskFullMidFile", kWriters, Expect::SubjectFails, [](World& w, Op op) {
                        if (IsConversion(op)) {
                            w.failSubjectOutput(op, OutputStep::WriteAt, ENOSPC);
                        } else if (op == Op::Copy) {
                            w.failOnSubject(Step::CopyToNew, FileError::DiskFull);
                            w.ops.partialBytes = 1000;
                        } else {
                            w.crossDeviceCopyFails(FileError::DiskFull);
                        }
                    }});
    rows.push_back({"DiskFullAtTheNewName", {Op::Rename}, Expect::SubjectFails, [](World& w, Op) {
                        w.failOnSubject(Step::RenameNoReplace, FileError::DiskFull);
                    }});
    rows.push_back({"SmallDiskFillsUp", kWriters, Expect::SubjectFails,
                    [](World& w, Op op) {
                        // The other files fit; the subject (a picture of 400 x 400 noisy
                        // pixels) does not. A move here crosses file systems for real.
                        if (!w.mount(w.dst, "tmpfs", "tmpfs", 0, "size=16k")) return;
                        QFile old(w.inDst(w.output(op, w.subject)));
                        if (old.open(QIODevice::WriteOnly)) old.write("old destination");
                    },
                    "b.jpg", Picture(400, 400, true)});
    rows.push_back({"WriteError", kAll, Expect::SubjectFails, [](World& w, Op op) {
                        switch (op) {
                            case Op::Copy:
                                w.failOnSubject(Step::CopyToNew, FileError::Other);
                                w.ops.partialBytes = 1000;
                                break;
                            case Op::Move:
                                w.crossDeviceCopyFails(FileError::Other);
                                break;
                            case Op::Delete:
                                w.failOnSubject(Step::Remove, FileError::Other);
                                break;
                            case Op::Rename:
                                w.failOnSubject(Step::RenameNoReplace, FileError::Other);
                                break;
                            case Op::Format:  // PNG
                            case Op::Size:    // JPEG
                                w.failSubjectOutput(op, OutputStep::WriteAt, EIO);
                                break;
                        }
                    }});
    // The same for the other formats written (a size conversion's BMP is the canvas of its own,
    // written through the converter's target files like every other output).
    struct Written {
        const char* name;
        std::set<Op> ops;
        QByteArray subject;
        OutputFormat format;
    };
    for (const Written& written :
         {Written{"WriteErrorInJpeg", {Op::Format}, "b.jpg", OutputFormat::Jpg},
          Written{"WriteErrorInBmp", kConversions, "b.bmp", OutputFormat::Bmp},
          Written{"WriteErrorInTiff", kConversions, "b.tif", OutputFormat::Tif},
          Written{"WriteErrorInPng", {Op::Size}, "b.png", OutputFormat::Png}}) {
        FaultRow row{written.name, written.ops, Expect::SubjectFails,
                     [](World& w, Op op) { w.failSubjectOutput(op, OutputStep::WriteAt, EIO); },
                     written.subject};
        row.format = written.format;
        rows.push_back(row);
    }
    rows.push_back({"SmallDiskFillsUpBmp",
                    {Op::Size},
                    Expect::SubjectFails,
                    [](World& w, Op op) {
                        if (!w.mount(w.dst, "tmpfs", "tmpfs", 0, "size=16k")) return;
                        QFile old(w.inDst(w.output(op, w.subject)));
                        if (old.open(QIODevice::WriteOnly)) old.write("old destination");
                    },
                    "b.bmp",
                    Picture(400, 400, true)});
    // A JPEG re-encoded over its own source breaks off mid-write: the original stays.
    for (const auto& [name, error] :
         {std::pair{"InPlaceJpegWriteError", EIO}, std::pair{"InPlaceJpegDiskFull", ENOSPC}}) {
        const int fault = error;
        FaultRow row{name, kConversions, Expect::SubjectFails, [fault](World& w, Op op) {
                         w.failSubjectOutput(op, OutputStep::WriteAt, fault);
                     }};
        row.format = OutputFormat::Jpg;
        row.inPlace = true;
        rows.push_back(row);
    }
    // The end of an output that replaces an existing file: the flush, a write error that
    // only the close reports.
    rows.push_back({"FlushBeforeReplacingFails", kConversions, Expect::SubjectFails,
                    [](World& w, Op op) { w.failSubjectOutput(op, OutputStep::Sync, EIO); }});
    rows.push_back({"CloseReportsAWriteError", kConversions, Expect::SubjectFails,
                    [](World& w, Op op) { w.failSubjectOutput(op, OutputStep::Close, EIO); }});
    rows.push_back({"FinalRenameRefused", kWriters, Expect::SubjectFails, [](World& w, Op op) {
                        // The complete copy (or the move's rename, or the output) cannot
                        // take the name.
                        if (IsConversion(op)) {
                            w.failSubjectOutput(op, OutputStep::Rename, EACCES);
                            return;
                        }
                        const QString target = w.inDst(w.subject);
                        const QString source = w.inSrc(w.subject);
                        w.ops.fault = [=](Step s, const QString& path, const QString& other) {
                            const bool last =
                                op == Op::Copy ? other == target && path != source : path == source;
                            return s == Step::RenameReplacing && last ? FileError::PermissionDenied
                                                                      : FileError::None;
                        };
                    }});
    rows.push_back({"SourceVanishedAfterListing", kAll, Expect::SubjectFails, [](World& w, Op) {
                        const QString source = w.inSrc(w.subject);
                        w.external.insert(w.rel(source));
                        w.beforeSubject([source] { QFile::remove(source); });
                    }});
    rows.push_back({"SourceReplacedByFolder", kAll, Expect::SubjectFails, [](World& w, Op) {
                        const QString source = w.inSrc(w.subject);
                        w.external.insert(w.rel(source));
                        w.external.insert(w.rel(source) + "/");
                        w.beforeSubject([source] {
                            QFile::remove(source);
                            QDir().mkdir(source);
                        });
                        w.verify = [source](World&) {
                            EXPECT_TRUE(QFileInfo(source).isDir()) << "the folder is left alone";
                        };
                    }});
    rows.push_back(
        {"DestinationFolderRemoved",
         kWriters,
         Expect::SubjectOnwardFail,
         [](World& w, Op op) {
             w.external.insert("dst/");
             const QString dst = w.dst;
             w.verify = [dst](World&) {
                 EXPECT_FALSE(QFileInfo::exists(dst)) << "nothing made it again";
             };
             if (!IsConversion(op)) {
                 w.beforeSubject([dst] { QDir(dst).removeRecursively(); });
                 return;
             }
             // Just before the subject's output is created; the other files,
             // converted meanwhile, may come before or after.
             w.outputs.before = [&w, op, dst](const varnel::FaultyOutputFiles::Call& call) {
                 if (call.step == OutputStep::CreateNew && w.isSubjectOutput(op, call.path)) {
                     QDir(dst).removeRecursively();
                 }
             };
         },
         "b.jpg",
         Picture(30, 20, false),
         {{Op::Format, Expect::SubjectFailsOthersEither},
          {Op::Size, Expect::SubjectFailsOthersEither}}});
    rows.push_back(
        {"OutputNameTakenByAFolderAtTheLastMoment", kConversions, Expect::SubjectFails,
         [](World& w, Op op) {
             // A folder appears under the output's name just before the
             // finished output takes it: the folder is left alone.
             const QString target = w.inDst(w.output(op, w.subject));
             w.external.insert(w.rel(target));
             w.external.insert(w.rel(target) + "/");
             w.outputs.before = [&w, op, target](const varnel::FaultyOutputFiles::Call& call) {
                 if (call.step != OutputStep::Rename || !w.isSubjectOutput(op, call.path)) {
                     return;
                 }
                 QFile::remove(target);
                 QDir().mkdir(target);
             };
             w.verify = [target](World&) {
                 EXPECT_TRUE(QFileInfo(target).isDir()) << "the folder is left alone";
             };
         }});
    rows.push_back({"SameFileThroughASymbolicLink",
                    kAll,
                    Expect::SubjectFails,
                    [](World& w, Op op) {
                        if (op != Op::Delete && op != Op::Rename) {
                            // The destination's entry is a link to the source itself.
                            const QString output = w.inDst(w.output(op, w.subject));
                            QFile::remove(output);
                            QFile::link(w.inSrc(w.subject), output);
                            return;
                        }
                        // The target is a link to a file outside the folder: the link is
                        // acted on, the file it points to is not.
                        QFile::remove(w.inSrc(w.subject));
                        QFile(w.outside + "/real.jpg").open(QIODevice::WriteOnly);
                        QFile::link(w.outside + "/real.jpg", w.inSrc(w.subject));
                    },
                    "b.jpg",
                    Picture(30, 20, false),
                    {{Op::Delete, Expect::AllSucceed},
                     {Op::Rename, Expect::AllSucceed},
                     // A conversion writes a new file in the link's place.
                     {Op::Format, Expect::AllSucceed},
                     {Op::Size, Expect::AllSucceed}}});
    rows.push_back({"SameFolderThroughABindMount", kTransfers, Expect::SubjectOnwardFail,
                    [](World& w, Op) {
                        // Every destination is its source under another path.
                        QDir(w.dst).removeRecursively();
                        QDir().mkdir(w.dst);
                        w.mount(w.dst, QFile::encodeName(w.src).constData(), nullptr, MS_BIND,
                                nullptr);
                    },
                    "a.jpg"});
    rows.push_back(
        {"NameTakenAtTheLastMoment",
         {Op::Copy, Op::Move, Op::Rename, Op::Format, Op::Size},
         Expect::AllSucceed,
         [](World& w, Op op) {
             // Another program takes the very name the step is about to create:
             // the copy's or the output's temporary name, or the rename's new name.
             auto taken = std::make_shared<QString>();
             w.verify = [taken](World&) {
                 ASSERT_FALSE(taken->isEmpty());
                 QFile squatter(*taken);
                 ASSERT_TRUE(squatter.open(QIODevice::ReadOnly));
                 EXPECT_EQ(squatter.readAll(), "squatter") << "never replaced";
             };
             if (IsConversion(op)) {
                 w.outputs.before = [&w, op, taken](const varnel::FaultyOutputFiles::Call& call) {
                     if (call.step != OutputStep::CreateNew || !taken->isEmpty() ||
                         !w.isSubjectOutput(op, call.path)) {
                         return;
                     }
                     *taken = QString::fromStdString(call.path);
                     QFile squatter(*taken);
                     if (squatter.open(QIODevice::NewOnly)) squatter.write("squatter");
                     w.external.insert(w.rel(*taken));
                 };
                 return;
             }
             const QString source = w.inSrc(w.subject);
             const Step step = op == Op::Rename ? Step::RenameNoReplace : Step::CopyToNew;
             if (op == Op::Move) {
                 w.crossDeviceCopyFails(FileError::None);
                 w.ops.partialBytes = -1;
             }
             w.ops.before = [&w, source, step, taken](Step s, const QString& path,
                                                      const QString& other) {
                 if (s != step || path != source || !taken->isEmpty()) return;
                 *taken = other;
                 QFile squatter(other);
                 if (squatter.open(QIODevice::NewOnly)) squatter.write("squatter");
                 w.external.insert(w.rel(other));
             };
         }});
    rows.push_back(
        {"CrossDeviceMoveWhoseCopyFails", {Op::Move}, Expect::SubjectFails, [](World& w, Op) {
             // A real second file system: the others move across, the subject's
             // copy breaks off.
             if (!w.mount(w.dst, "tmpfs", "tmpfs", 0, "size=1m")) return;
             const QString source = w.inSrc(w.subject);
             w.ops.fault = [source](Step s, const QString& path, const QString&) {
                 return s == Step::CopyToNew && path == source ? FileError::Other : FileError::None;
             };
             w.ops.partialBytes = 1000;
         }});
    const auto none = [](World&, Op) {};
    rows.push_back({"EmptyFile",
                    kAll,
                    Expect::AllSucceed,
                    none,
                    "b.jpg",
                    QByteArray(),
                    {{Op::Format, Expect::SubjectFails}, {Op::Size, Expect::SubjectFails}}});
    rows.push_back({"NameOf255Bytes",
                    kAll,
                    Expect::AllSucceed,
                    none,
                    QByteArray(251, 'n') + ".jpg",
                    Picture(30, 20, false),
                    {{Op::Rename, Expect::Either}}});  // the longer new name may be refused
    rows.push_back({"NameWithSpaces", kAll, Expect::AllSucceed, none, "b  c .jpg"});
    rows.push_back({"NameWithNewline", kAll, Expect::AllSucceed, none, "b\nc.jpg"});
    rows.push_back({"NameWithLeadingDash", kAll, Expect::AllSucceed, none, "-rf b.jpg"});
    rows.push_back({"ChineseName", kAll, Expect::AllSucceed, none, "图片 二.jpg"});
    // A name that is not valid UTF-8 cannot be named back to the file system: the folder
    // listing leaves it out, so it is never a target, whether the chosen files (as the listing
    // offers them) or the unchosen ones are acted on, and the file stays as it was.
    for (const bool unchosen : {false, true}) {
        FaultRow row{unchosen ? "NameNotUtf8Unchosen" : "NameNotUtf8",
                     kAll,
                     Expect::AllSucceed,
                     none,
                     kNotUtf8Name,
                     Picture(30, 20, false),
                     {},
                     true};
        row.unchosen = unchosen;
        rows.push_back(row);
    }
    return rows;
}

struct Case {
    int row;
    Op op;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const std::vector<FaultRow> rows = Rows();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        for (const Op op : rows[i].ops) cases.push_back({i, op});
    }
    return cases;
}

// Figures for the closing summary.
int casesRun = 0;
int casesSkipped = 0;
int filesCompared = 0;   // byte by byte
int outputsDecoded = 0;  // conversion outputs: width, height and a complete decode

class Figures : public ::testing::Environment {
  public:
    void TearDown() override {
        std::printf(
            "fault table: %d cases run, %d skipped, %d files compared byte by byte, %d "
            "conversion outputs decoded in full\n",
            casesRun, casesSkipped, filesCompared, outputsDecoded);
    }
};
[[maybe_unused]] ::testing::Environment* const figures =
    ::testing::AddGlobalTestEnvironment(new Figures);  // owned by GoogleTest

void WriteRaw(const QByteArray& path, const QByteArray& bytes) {
    FILE* out = std::fopen(path.constData(), "wb");
    ASSERT_NE(out, nullptr) << path.toStdString();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fclose(out);
}

void RunOperation(World& w, Op op) {
    switch (op) {
        case Op::Copy:
            w.dialogs.folderAnswers = {w.dst};
            fileops::CopyTargets(w.host);
            break;
        case Op::Move:
            w.dialogs.folderAnswers = {w.dst};
            fileops::MoveTargets(w.host);
            break;
        case Op::Delete:
            w.dialogs.messageAnswers = {platform::MessageAnswer::Ok};
            fileops::DeleteTargets(w.host);
            break;
        case Op::Rename: {
            fileops::RenameWindow window(w.host);
            Ui::RenameWindow& ui = window.form();
            ui.charsCheck->setChecked(true);
            ui.charsEdit->setText(QStringLiteral("new_"));
            ui.prependRadio->setChecked(true);
            w.dialogs.messageAnswers = {platform::MessageAnswer::Ok};
            window.ApplyRename();
            break;
        }
        case Op::Format: {
            conversion::FormatWindow window(w.host, nullptr);
            window.form().formatFolderEdit->setText(w.dst);
            Ui::FormatWindow& ui = window.form();
            const std::map<OutputFormat, QRadioButton*> radios = {{OutputFormat::Jpg, ui.jpgRadio},
                                                                  {OutputFormat::Png, ui.pngRadio},
                                                                  {OutputFormat::Bmp, ui.bmpRadio},
                                                                  {OutputFormat::Tif, ui.tifRadio}};
            radios.at(w.format)->setChecked(true);
            if (w.inPlace) w.dialogs.messageAnswers = {platform::MessageAnswer::Yes};
            window.RunConversion();
            break;
        }
        case Op::Size: {
            conversion::SizeWindow window(w.host, nullptr);
            window.form().sizeFolderEdit->setText(w.dst);
            window.form().widthPercentEdit->setText(QStringLiteral("50"));
            window.form().heightPercentEdit->setText(QStringLiteral("50"));
            if (w.inPlace) w.dialogs.messageAnswers = {platform::MessageAnswer::Yes};
            window.RunConversion();
            break;
        }
    }
}

// The check the conversion rows make of an output: a picture cut short is no picture, in every
// format written, even where a decoder would fill in the missing rows.
TEST(CompleteOutputCheck, TellsACutPictureFromAWholeOne) {
    TestFolder folder;
    const QByteArray source = QFile::encodeName(folder.file("source.bmp"));
    WriteRaw(source, Picture(64, 48, true));
    struct Written {
        const char* name;
        std::function<varnel::ConvertResult(const std::string&, const std::string&)> write;
    };
    const Written formats[] = {
        {"out.jpg",
         [](auto& from, auto& to) { return varnel::ConvertToJpeg(from, to, false, 90, true, 0); }},
        {"out.png", [](auto& from, auto& to) { return varnel::ConvertToPng(from, to, 24); }},
        {"out.bmp", [](auto& from, auto& to) { return varnel::ConvertToBmp(from, to); }},
        {"out.tif", [](auto& from, auto& to) { return varnel::ConvertToTiff(from, to, false); }},
    };
    for (const Written& format : formats) {
        SCOPED_TRACE(format.name);
        const std::string path = folder.file(format.name).toStdString();
        ASSERT_EQ(format.write(source.toStdString(), path), varnel::ConvertOk);
        EXPECT_EQ(StrictDecodedSize(path), (DecodedSize{64, 48}));
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() * 2 / 3));
        file.close();
        EXPECT_EQ(StrictDecodedSize(path), DecodedSize{}) << "cut to two thirds";
    }
}

class FaultTable : public ::testing::TestWithParam<Case> {};

TEST_P(FaultTable, LosesNothingAndReportsTheFailure) {
    const FaultRow row = Rows()[GetParam().row];
    const Op op = GetParam().op;
    World w;
    const QByteArray src = QFile::encodeName(w.src);
    w.subject = QFile::decodeName(row.subject);
    w.immediate = IsConversion(op);
    w.format = row.format;
    w.inPlace = row.inPlace;
    if (w.inPlace) w.dst = w.src;
    WriteRaw(src + "/a.jpg", Picture(8, 6, false, qRgb(255, 0, 0)));
    if (row.subject != "a.jpg") WriteRaw(src + "/" + row.subject, row.subjectBytes);
    WriteRaw(src + "/c.jpg", Picture(6, 8, false, qRgb(0, 255, 0)));
    if (op != Op::Delete && op != Op::Rename && !w.inPlace) {
        WriteRaw(QFile::encodeName(w.inDst(w.output(op, w.subject))), "old");
    }
    row.arrange(w, op);
    if (!w.skipReason.isEmpty()) {
        ++casesSkipped;
        GTEST_SKIP() << w.skipReason.toStdString();
    }
    const QStringList names = row.fromListing ? ListFolderImages(w.src, ListAll, {})
                                              : QStringList{"a.jpg", w.subject, "c.jpg"};
    const QStringList targets =
        row.subject == "a.jpg" ? QStringList{"a.jpg", "c.jpg"} : names;  // subject first
    w.host.folder = w.src;
    w.host.unchosen = row.unchosen;
    w.host.chosen = row.unchosen ? QStringList() : targets;
    const QByteArray root = QFile::encodeName(w.root.path());
    Snapshot before;
    Walk(root, {}, before);

    RunOperation(w, op);
    ++casesRun;

    ASSERT_FALSE(w.dialogs.shownMessages.empty());
    const QString report = w.dialogs.shownMessages.back().text;
    Snapshot after;
    Walk(root, {}, after);
    const auto isExternal = [&](const QByteArray& key) {
        for (const QByteArray& path : w.external) {
            if (key == path || (path.endsWith('/') && key.startsWith(path))) return true;
        }
        return false;
    };

    // What each target became: done (with the paths it changed) or reported.
    const Expect expect = row.expectFor.count(op) ? row.expectFor.at(op) : row.expect;
    const qsizetype subjectAt = targets.indexOf(w.subject);
    std::set<QByteArray> changed;  // paths a done target may change, create or remove
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const QString& name = targets[i];
        SCOPED_TRACE("target " + name.toStdString());
        const bool failed = report.contains(name + QStringLiteral("（"));
        const bool isSubject = i == subjectAt;
        switch (expect) {
            case Expect::SubjectFails:
                EXPECT_EQ(failed, isSubject) << report.toStdString();
                break;
            case Expect::AllSucceed:
                EXPECT_FALSE(failed) << report.toStdString();
                break;
            case Expect::Either:
                if (!isSubject) {
                    EXPECT_FALSE(failed) << report.toStdString();
                }
                break;
            case Expect::SubjectOnwardFail:
                EXPECT_EQ(failed, i >= subjectAt) << report.toStdString();
                break;
            case Expect::SubjectFailsOthersEither:
                if (isSubject) {
                    EXPECT_TRUE(failed) << report.toStdString();
                }
                break;
            case Expect::AllFail:
                EXPECT_TRUE(failed) << report.toStdString();
                break;
        }
        if (failed) continue;
        const QByteArray from = w.rel(w.inSrc(name));
        const QByteArray original = before.count(from) ? before.at(from) : QByteArray("<none>");
        EXPECT_TRUE(before.count(from)) << "reported done, but no such file was there";
        changed.insert(from);
        QByteArray to;
        switch (op) {
            case Op::Copy:
                to = w.rel(w.inDst(name));
                changed.erase(from);
                break;
            case Op::Move:
                to = w.rel(w.inDst(name));
                break;
            case Op::Delete:
                break;
            case Op::Rename:
                to = w.rel(w.inSrc(row.unchosen ? "new_" + name
                                                : w.host.chosen.value(static_cast<int>(i))));
                break;
            case Op::Format:
            case Op::Size:
                to = w.rel(w.inDst(w.output(op, name)));
                changed.erase(from);
                break;
        }
        if (op != Op::Copy && !IsConversion(op)) {
            EXPECT_FALSE(after.count(from)) << "still there: " << from.data();
        }
        if (!to.isEmpty() && !isExternal(to)) {
            changed.insert(to);
            ASSERT_TRUE(after.count(to)) << "no output " << to.data();
            if (IsConversion(op)) {
                // A complete picture of the right size.
                const QImage source = QImage::fromData(original);
                const int scale = op == Op::Size ? 2 : 1;
                const DecodedSize expected{source.width() / scale, source.height() / scale};
                const DecodedSize got = StrictDecodedSize((root + "/" + to).toStdString());
                EXPECT_EQ(got, expected)
                    << "output " << to.data() << " is " << got.width << " x " << got.height;
                ++outputsDecoded;
            } else {
                EXPECT_EQ(after.at(to), original)
                    << "output " << to.data() << " is not the original";
                ++filesCompared;
            }
        }
    }
    // Everything else is as it was, and nothing new appeared.
    for (const auto& [path, bytes] : before) {
        if (changed.count(path) || isExternal(path)) continue;
        ASSERT_TRUE(after.count(path)) << "lost: " << path.data();
        EXPECT_EQ(after.at(path), bytes) << "changed: " << path.data();
        ++filesCompared;
    }
    for (const auto& [path, bytes] : after) {
        if (!before.count(path) && !changed.count(path) && !isExternal(path)) {
            ADD_FAILURE() << "stray file: " << path.data();
        }
    }
    EXPECT_EQ(w.host.scratchLeftovers(), QStringList()) << "a scratch file was left";
    if (w.verify) w.verify(w);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const FaultRow row = Rows()[info.param.row];
    return std::string(row.name) + "_" + OpName(info.param.op, row.format);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace

namespace {

// The output folder of a conversion is the browsed folder under another path (a
// symbolic link to it): the outputs would overwrite the originals, so the
// question the same path gets is asked, and No converts nothing.
TEST(SameFolderUnderAnotherPath, ConversionAsksBeforeOverwriting) {
    for (const Op op : {Op::Format, Op::Size}) {
        SCOPED_TRACE(OpName(op));
        World w;
        const QByteArray original = Picture(30, 20, false);
        WriteRaw(QFile::encodeName(w.inSrc("a.jpg")), original);
        WriteRaw(QFile::encodeName(w.inSrc("a.png")), "old");
        const QString alias = w.root.file("alias");
        ASSERT_TRUE(QFile::link(w.src, alias));
        w.dst = alias;
        w.host.folder = w.src;
        w.host.chosen = {"a.jpg"};
        w.dialogs.messageAnswers = {platform::MessageAnswer::No};
        RunOperation(w, op);
        ASSERT_EQ(w.dialogs.shownMessages.size(), 1u);
        EXPECT_TRUE(w.dialogs.shownMessages[0].text.startsWith("您正在原路径下操作"))
            << w.dialogs.shownMessages[0].text.toStdString();
        QFile source(w.inSrc("a.jpg"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        EXPECT_EQ(source.readAll(), original);
        QFile png(w.inSrc("a.png"));
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        EXPECT_EQ(png.readAll(), "old");
    }
}

}  // namespace
