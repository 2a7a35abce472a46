// Copy, move and delete of single files on disk: replacing, keeping times and
// permission bits, the same file under another spelling, and failures that must
// leave the source and the old destination whole.
#include "fileops/transfer.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "disk.h"
#include "support/faulty_file_ops.h"

namespace {

using platform::FileError;
using Step = platform::FaultyFileOps::Step;

// GoogleTest builds a new fixture object for each test, so the folders start afresh and no fault
// or recorded call carries over. Tests of plain outcomes go through ops, the system's own
// operations; tests of failures and of step order go through faulty, whose steps still act on the
// disk unless a fault is set for them.
class TransferTest : public ::testing::Test {
  protected:
    TestFolder from;
    TestFolder to;
    platform::FileOps& ops = platform::systemFileOps();
    platform::FaultyFileOps faulty;

    // Makes the step fail with error (for paths containing part, when given).
    void Fail(Step step, FileError error, const QString& part = {}) {
        // Captures by value, because the function is stored and called long after the arguments of
        // Fail are gone. FileError::None lets the step go ahead.
        faulty.fault = [=](Step s, const QString& path, const QString& other) {
            // An empty part matches every path. Otherwise either path of a two-path step may
            // match, so a step is picked by its source or by its destination.
            const bool match = part.isEmpty() || path.contains(part) || other.contains(part);
            return s == step && match ? error : FileError::None;
        };
    }
};

TEST_F(TransferTest, CopyReplacesAndKeepsTimeAndPermissions) {
    const QString source = from.write("a.jpg", "new bytes");
    ASSERT_EQ(::chmod(source.toLocal8Bit().constData(), 0640), 0);
    // The first entry is the access time and the second the modification time. They differ, so a
    // copy that mixed them up would show 1000000000 in the check of st_mtim below.
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.toLocal8Bit().constData(), times, 0), 0);
    to.write("a.jpg", "old");

    EXPECT_EQ(fileops::CopyOneFile(ops, source, to.file("a.jpg")), FileError::None);
    EXPECT_EQ(BytesOf(to.file("a.jpg")), "new bytes");
    EXPECT_EQ(BytesOf(source), "new bytes");
    struct stat copied {};
    ASSERT_EQ(::stat(to.file("a.jpg").toLocal8Bit().constData(), &copied), 0);
    // The mask drops the file-type bits that st_mode also carries and keeps the permission,
    // setuid, setgid and sticky bits.
    EXPECT_EQ(copied.st_mode & 07777, 0640u);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(NamesIn(to.path()), QStringList{"a.jpg"}) << "no temporary file left";
}

TEST_F(TransferTest, MoveReplacesAndRemovesTheSource) {
    const QString source = from.write("a.jpg", "new");
    to.write("a.jpg", "old");
    EXPECT_EQ(fileops::MoveOneFile(ops, source, to.file("a.jpg")), FileError::None);
    EXPECT_EQ(BytesOf(to.file("a.jpg")), "new");
    EXPECT_FALSE(QFileInfo::exists(source));
}

TEST_F(TransferTest, DeleteRemovesReadOnlyFilesAndReportsMissingOnes) {
    const QString file = from.write("a.jpg");
    // On POSIX, removing a file needs write permission on its folder, not on the file, so mode
    // 0444 must not turn into a refusal.
    ASSERT_EQ(::chmod(file.toLocal8Bit().constData(), 0444), 0);
    EXPECT_EQ(fileops::DeleteOneFile(ops, file), FileError::None);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(fileops::DeleteOneFile(ops, file), FileError::Missing);
}

TEST_F(TransferTest, MissingSourceChangesNothing) {
    to.write("a.jpg", "old");
    // The source is only named here and never written, so both calls must fail before they touch
    // the old destination.
    EXPECT_EQ(fileops::CopyOneFile(ops, from.file("a.jpg"), to.file("a.jpg")), FileError::Missing);
    EXPECT_EQ(fileops::MoveOneFile(ops, from.file("a.jpg"), to.file("a.jpg")), FileError::Missing);
    EXPECT_EQ(BytesOf(to.file("a.jpg")), "old");
    EXPECT_EQ(NamesIn(to.path()), QStringList{"a.jpg"});
}

// The destination folder is the source folder under another spelling: copying
// would truncate the source, copy-then-delete would remove it.
TEST_F(TransferTest, SameFileUnderAnotherSpellingIsLeftAlone) {
    const QString source = from.write("a.jpg", "precious");
    // The link in the second folder points at the first one, so alias/a.jpg resolves to the source
    // itself. The other spelling doubles a slash, which POSIX reads as one. Comparing the path
    // strings would miss both.
    const QString link = to.file("alias");
    ASSERT_EQ(::symlink(from.path().toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    for (const QString& destination : {link + "/a.jpg", from.path() + "//a.jpg"}) {
        EXPECT_EQ(fileops::CopyOneFile(ops, source, destination), FileError::SameFile);
        EXPECT_EQ(fileops::MoveOneFile(ops, source, destination), FileError::SameFile);
        // Between file systems a move copies: the check comes before that too.
        Fail(Step::RenameReplacing, FileError::CrossDevice);
        // Were the check left to the rename, the CrossDevice fault would send this move on to copy
        // the file over itself and then delete it.
        EXPECT_EQ(fileops::MoveOneFile(faulty, source, destination), FileError::SameFile);
        faulty.fault = nullptr;
    }
    EXPECT_EQ(BytesOf(source), "precious");
    EXPECT_EQ(NamesIn(from.path()), QStringList{"a.jpg"});
}

TEST_F(TransferTest, CopyBrokenOffMidFileLeavesTheOldDestination) {
    const QString source = from.write("a.jpg", QByteArray(4096, 'n'));
    to.write("a.jpg", "old");
    Fail(Step::CopyToNew, FileError::DiskFull);
    // The failing step leaves 100 of the 4096 bytes behind, which gives the clean-up something to
    // remove.
    faulty.partialBytes = 100;
    EXPECT_EQ(fileops::CopyOneFile(faulty, source, to.file("a.jpg")), FileError::DiskFull);
    EXPECT_EQ(BytesOf(to.file("a.jpg")), "old");
    EXPECT_EQ(NamesIn(to.path()), QStringList{"a.jpg"}) << "the partial copy is removed";
    // The folder listing alone would also pass if no partial file had ever been made. The single
    // Remove call shows that the copy cleaned up after itself.
    EXPECT_EQ(faulty.callsOf(Step::Remove).size(), 1u);
}

TEST_F(TransferTest, CopyWhoseFinalRenameFailsLeavesNoTemporaryFile) {
    const QString source = from.write("a.jpg", "new");
    to.write("a.jpg", "old");
    // With no part given, every replacing rename fails. By then the new bytes are completely
    // written under the temporary name, so a whole file has to be removed, not a partial one.
    Fail(Step::RenameReplacing, FileError::PermissionDenied);
    EXPECT_EQ(fileops::CopyOneFile(faulty, source, to.file("a.jpg")), FileError::PermissionDenied);
    EXPECT_EQ(BytesOf(to.file("a.jpg")), "old");
    EXPECT_EQ(NamesIn(to.path()), QStringList{"a.jpg"});
}

TEST_F(TransferTest, CopyLeavesATemporaryNameItDidNotMake) {
    const QString source = from.write("a.jpg", "new");
    int taken = 0;
    // The step is compared first, so taken counts CopyToNew calls only: the first sees 0 and gets
    // NameTaken, the second sees 1 and goes ahead.
    faulty.fault = [&](Step step, const QString&, const QString&) {
        return step == Step::CopyToNew && taken++ == 0 ? FileError::NameTaken : FileError::None;
    };
    EXPECT_EQ(fileops::CopyOneFile(faulty, source, to.file("a.jpg")), FileError::None);
    EXPECT_EQ(BytesOf(to.file("a.jpg")), "new");
    EXPECT_TRUE(faulty.callsOf(Step::Remove).empty()) << "another's file is not removed";
    const auto copies = faulty.callsOf(Step::CopyToNew);
    // Stops the test here on a wrong count, because the next lines index both entries.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0].other, copies[1].other) << "a new temporary name";
    // A temporary file in the destination's own folder keeps the last rename inside one file
    // system, where it can replace the old file in one step.
    EXPECT_EQ(QFileInfo(copies[1].other).path(), to.path()) << "written beside the destination";
}

TEST_F(TransferTest, CrossDeviceMoveCopiesFlushesThenRemovesTheSource) {
    const QString source = from.write("a.jpg", "bytes");
    // Only the rename that names the source fails. The later one, from the temporary name to the
    // destination, does not contain that path and succeeds.
    Fail(Step::RenameReplacing, FileError::CrossDevice, source);
    EXPECT_EQ(fileops::MoveOneFile(faulty, source, to.file("a.jpg")), FileError::None);
    EXPECT_EQ(BytesOf(to.file("a.jpg")), "bytes");
    EXPECT_FALSE(QFileInfo::exists(source));
    std::vector<Step> order;
    for (const auto& call : faulty.calls) {
        // Identify and Exists are left out, so the expected order does not depend on how often the
        // move looks at the files.
        if (call.step != Step::Identify && call.step != Step::Exists) order.push_back(call.step);
    }
    // The first rename is the one that fails, the second puts the finished copy in place. The
    // folder is synced before the source is removed; the other way round, a crash in between could
    // lose both the old name and the new one.
    EXPECT_EQ(order, (std::vector<Step>{Step::RenameReplacing, Step::CopyToNew,
                                        Step::RenameReplacing, Step::SyncFolder, Step::Remove}));
}

TEST_F(TransferTest, FailedCrossDeviceCopyKeepsTheSource) {
    const QString source = from.write("a.jpg", QByteArray(4096, 's'));
    to.write("a.jpg", "old");
    faulty.fault = [&](Step step, const QString& path, const QString&) {
        // Needs two faults at once, which Fail cannot set: the rename of the source sends the move
        // into copying, and the copy then runs out of space after 10 bytes.
        if (step == Step::RenameReplacing && path == source) return FileError::CrossDevice;
        return step == Step::CopyToNew ? FileError::DiskFull : FileError::None;
    };
    faulty.partialBytes = 10;
    EXPECT_EQ(fileops::MoveOneFile(faulty, source, to.file("a.jpg")), FileError::DiskFull);
    EXPECT_EQ(BytesOf(source), QByteArray(4096, 's'));
    EXPECT_EQ(BytesOf(to.file("a.jpg")), "old");
    EXPECT_EQ(NamesIn(to.path()), QStringList{"a.jpg"});
}

TEST_F(TransferTest, SourceVanishedBeforeTheCrossDeviceCopy) {
    const QString source = from.write("a.jpg", "bytes");
    // Removes the source after the direct rename has been refused and just before its bytes are
    // read, so an earlier existence check cannot catch it. The copy step itself has to report
    // Missing.
    faulty.before = [&](Step step, const QString&, const QString&) {
        if (step == Step::CopyToNew) QFile::remove(source);
    };
    Fail(Step::RenameReplacing, FileError::CrossDevice, source);
    EXPECT_EQ(fileops::MoveOneFile(faulty, source, to.file("a.jpg")), FileError::Missing);
    EXPECT_TRUE(NamesIn(to.path()).isEmpty());
}

// A small tmpfs for a disk that really fills up mid-file; unmounted on every path.
class SmallDisk {
  public:
    explicit SmallDisk(const QString& where) : where_(where.toLocal8Bit()) {
        // Mounting needs privileges that a test run may lack, so a failure is only recorded and
        // the caller asks mounted() before using the folder.
        mounted_ = ::mount("tmpfs", where_.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open.
        if (mounted_) ::umount2(where_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

  private:
    QByteArray where_;
    bool mounted_ = false;
};

TEST_F(TransferTest, FullDiskLeavesTheOldDestination) {
    // Being a local, the disk is unmounted before the fixture's folders are destroyed, so the
    // folder it is mounted on can then be removed.
    SmallDisk disk(to.mkdir("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString destination = to.file("disk/a.jpg");
    {
        // The inner scope closes the file, which flushes its bytes to the disk before the copy
        // starts.
        QFile old(destination);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // 256 KiB against a disk of 64 KiB: the copy starts normally and runs out of space on the way.
    const QString source = from.write("a.jpg", QByteArray(256 * 1024, 'b'));
    EXPECT_EQ(fileops::CopyOneFile(ops, source, destination), FileError::DiskFull);
    EXPECT_EQ(BytesOf(destination), "old");
    EXPECT_EQ(NamesIn(to.file("disk")), QStringList{"a.jpg"});
    EXPECT_EQ(fileops::MoveOneFile(ops, source, destination), FileError::DiskFull)
        << "another file system: the move copies, and the copy fails";
    EXPECT_EQ(BytesOf(source).size(), 256 * 1024);
    EXPECT_EQ(NamesIn(to.file("disk")), QStringList{"a.jpg"});
}

}  // namespace
