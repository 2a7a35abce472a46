// The main window under load: many page turns (page hot keys and page buttons
// taking turns) over a folder of several pages while its files are renamed on
// the UI thread, as the rename window does, during the page loads, and two
// threads keep converting the folder's files (format and size steps). Nothing
// may deadlock or crash, busyCounter must end at 0, every file must be there,
// as it was, under its original or its new name, and nothing temporary may be
// left behind. Quitting in the middle of a load must close the window once that
// load has ended.
//
// VARNEL_SOAK_TURNS sets the number of turns (default kDefaultTurns).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "app/main_window.h"
#include "app/wait_pumping.h"
#include "browser/folder_listing.h"
#include "browser/page_loader.h"
#include "conversion/format_step.h"
#include "conversion/size_step.h"
#include "fileops/rename_file.h"
#include "picture_files.h"
#include "platform/file_ops.h"
#include "support/scripted_dialogs.h"
#include "ui_main_window.h"
#include "watchdog.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::MessageAnswer;

constexpr int kDefaultTurns = 40;
constexpr int kFiles = 90;  // five pages, the last one half full
// Every name made here starts so, which tells our scratch files from those of other tests.
const QString kPrefix = QStringLiteral("soak-");

int SoakTurns() {
    bool ok = false;
    const int turns = qEnvironmentVariableIntValue("VARNEL_SOAK_TURNS", &ok);
    return ok && turns > 0 ? turns : kDefaultTurns;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QStringList EntriesOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::string Joined(const QStringList& names) {
    return names.join(QStringLiteral(", ")).toStdString();
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Points TMPDIR, where the converter keeps its backing files, at a folder of
// the test's own while it lives.
class PrivateTmpdir {
  public:
    explicit PrivateTmpdir(const QString& folder)
        : folder_(folder), had_(qEnvironmentVariableIsSet("TMPDIR")), saved_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~PrivateTmpdir() {
        if (had_) {
            qputenv("TMPDIR", saved_);
        } else {
            qunsetenv("TMPDIR");
        }
    }
    QStringList BackingFiles() const {
        return QDir(folder_).entryList({QStringLiteral("QORVEMAP*")},
                                       QDir::Files | QDir::Hidden | QDir::System);
    }

  private:
    QString folder_;
    bool had_;
    QByteArray saved_;
};

// Two threads converting the folder's pictures over and over until stopped: one
// through the format step (JPEG, PNG, BMP, TIFF in turn), one through the size
// step at half size. Sources may vanish under them (renamed): those files fail.
class ConversionLoad {
  public:
    ConversionLoad(QString folder, QString output, QString scratch)
        : folder_(std::move(folder)), output_(std::move(output)), scratch_(std::move(scratch)) {
        threads_[0] = std::thread([this] { run(&ConversionLoad::convertFormat); });
        threads_[1] = std::thread([this] { run(&ConversionLoad::resize); });
    }
    ~ConversionLoad() { Stop(); }
    ConversionLoad(const ConversionLoad&) = delete;
    ConversionLoad& operator=(const ConversionLoad&) = delete;

    void Stop() {
        stop_ = true;
        for (auto& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
    }
    int converted() const { return converted_.load(); }
    int failed() const { return failed_.load(); }

  private:
    void run(bool (ConversionLoad::*step)(const QString& name, int round)) {
        for (int round = 0; !stop_.load(); ++round) {
            const QStringList names = ListFolderImages(folder_, ListAll, {});
            for (const QString& name : names) {
                if (stop_.load()) return;
                ++((this->*step)(name, round) ? converted_ : failed_);
            }
            if (names.isEmpty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool convertFormat(const QString& name, int round) {
        using conversion::OutputFormat;
        static constexpr OutputFormat kFormats[] = {OutputFormat::Jpg, OutputFormat::Png,
                                                    OutputFormat::Bmp, OutputFormat::Tif};
        const OutputFormat format = kFormats[(round + name.size()) % 4];
        return conversion::ConvertFormatOne(folder_ + u'/' + name,
                                            output_ + conversion::FormatOutputName(name, format),
                                            {format, 75})
            .ok;
    }
    bool resize(const QString& name, int) {
        conversion::SizeSettings half;
        half.widthPercent = 50;
        half.heightPercent = 50;
        return conversion::ResizeOneFile({folder_ + u'/' + name, name, output_, scratch_}, half).ok;
    }

    const QString folder_, output_, scratch_;
    std::atomic<bool> stop_{false};
    std::atomic<int> converted_{0}, failed_{0};
    std::array<std::thread, 2> threads_;
};

// Bounds the moment a running page load ends from below: a thread of its own
// reads the clock, then busyCounter, until it reads 0; the last reading taken
// while the load still ran comes before the load's end, however late the
// thread is scheduled.
class LoadEndWatch {
  public:
    explicit LoadEndWatch(const std::atomic<int>& busy)
        : thread_([this, &busy] {
              for (;;) {
                  const auto now = Clock::now();
                  if (busy.load() == 0 || stop_.load()) break;
                  stillRunning_ = now;
                  std::this_thread::yield();
              }
          }) {}
    ~LoadEndWatch() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The last moment the load was seen running; waits until it has ended.
    Clock::time_point StillRunningAt() {
        thread_.join();
        return stillRunning_;
    }

  private:
    std::atomic<bool> stop_{false};
    Clock::time_point stillRunning_ = Clock::now();
    std::thread thread_;
};

// Notes whether a page load ran when the window got its close event.
class CloseSpy : public QObject {
  public:
    explicit CloseSpy(const std::atomic<int>& busy) : busy_(busy) {}
    int busyAtClose = -1;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) busyAtClose = busy_.load();
        return false;
    }

  private:
    const std::atomic<int>& busy_;
};

class SoakTest : public ::testing::Test {
  protected:
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs installed{dialogs};
    TestFolder root;
    const QString folder = root.mkdir(QStringLiteral("pictures"));
    const QString output = root.mkdir(QStringLiteral("out")) + u'/';
    const QString scratch = root.mkdir(QStringLiteral("scratch"));
    PrivateTmpdir tmpdir{root.mkdir(QStringLiteral("tmp"))};
    std::map<QString, QByteArray> originals;  // by original name
    std::map<QString, QString> originOf;      // current name -> original name

    void MakeFolder() {
        static constexpr PictureKind kKinds[] = {
            PictureKind::Jpg, PictureKind::Png, PictureKind::Jpg, PictureKind::Bmp,
            PictureKind::Jpg, PictureKind::Tif, PictureKind::Jpg, PictureKind::Gif};
        for (int i = 0; i < kFiles; ++i) {
            const PictureKind kind = kKinds[i % std::size(kKinds)];
            const QString name = kPrefix + QStringLiteral("%1.%2")
                                               .arg(i, 2, 10, QLatin1Char('0'))
                                               .arg(QLatin1String(ExtensionOf(kind)));
            ASSERT_TRUE(WritePicture(folder + u'/' + name, kind, 24 + i % 17, 20 + i % 13, i))
                << name.toStdString();
            originals[name] = ReadAll(folder + u'/' + name);
            originOf[name] = name;
        }
    }

    static Ui::MainWindow& Form(MainWindow& window) { return window.form(); }

    // Runs events until no load runs and its last, posted, change is done.
    static void WaitIdle(const AppState& state, MainWindow& window) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while ((state.busyCounter.load() != 0 || !Form(window).pageDownButton->isEnabled()) &&
               Clock::now() < deadline) {
            WaitPumping(200);
        }
        ASSERT_EQ(state.busyCounter.load(), 0) << "page load did not end";
        ASSERT_TRUE(Form(window).pageDownButton->isEnabled()) << "buttons not given back";
    }

    static void Open(const AppState& state, MainWindow& window, const QString& path) {
        Ui::MainWindow& ui = Form(window);
        ui.folderEdit->setText(path);
        QTest::keyClick(ui.folderEdit, Qt::Key_Return);
        WaitIdle(state, window);
    }
};

// Renames one file as the rename window does: the rename step, then the window
// is told, which updates folderFiles, the grid and the chosen row.
void RenameLikeTheWindow(MainWindow& window, const QString& folder, int chosenRow,
                         const QString& oldName, std::map<QString, QString>& originOf) {
    fileops::RenameRule rule;
    rule.charsTicked = true;
    rule.chars = QStringLiteral("r");
    const fileops::RenameOutcome outcome = fileops::RenameOneFile(
        folder, chosenRow < 0 ? 1 : chosenRow + 1, oldName, rule, platform::localClock(),
        platform::randomSource(), platform::fileOps());
    ASSERT_EQ(outcome.error, platform::FileError::None) << oldName.toStdString();
    window.fileRenamed(chosenRow, oldName, outcome.newName);
    const auto old = originOf.find(oldName);
    ASSERT_NE(old, originOf.end()) << oldName.toStdString();
    const QString origin = old->second;
    originOf.erase(old);
    originOf[outcome.newName] = origin;
}

TEST_F(SoakTest, PageTurnsWhileFilesAreRenamedAndConverted) {
    const int turns = SoakTurns();
    MakeFolder();
    AppState state;
    MainWindow window(state);
    Ui::MainWindow& ui = window.form();
    window.show();
    QApplication::setActiveWindow(&window);
    Watchdog watchdog(std::chrono::seconds(60), "the page-turn soak");

    const auto start = Clock::now();
    Open(state, window, folder);
    ASSERT_EQ(state.pageCount, 5);
    ConversionLoad conversions(folder, output, scratch);

    static constexpr Qt::Key kKeys[2][2] = {{Qt::Key_W, Qt::Key_Up}, {Qt::Key_S, Qt::Key_Down}};
    bool down = true;
    int expected = 0;
    for (int turn = 0; turn < turns; ++turn) {
        if (expected == state.pageCount - 1) down = false;
        if (expected == 0) down = true;
        expected += down ? 1 : -1;
        if (turn % 2 == 0) {
            QTest::keyClick(ui.thumbList, kKeys[down][(turn / 2) % 2]);
        } else {
            (down ? ui.pageDownButton : ui.pageUpButton)->click();
        }
        ASSERT_EQ(state.currentPage, expected) << "turn " << turn;
        ASSERT_NE(state.busyCounter.load(), 0) << "turn " << turn << " started no load";

        // While the page loads, a file is renamed: a chosen one in chosen mode, or
        // one of the page being loaded that is not chosen.
        if (turn % 3 == 0) {
            const int chosen = window.chosenCount();
            if (turn % 2 == 0 && chosen > 0) {
                const int row = (turn / 2) % chosen;
                RenameLikeTheWindow(window, folder, row, window.chosenRow(row), originOf);
            } else {
                const auto onPage =
                    std::min<qsizetype>(20, state.folderFiles.size() - state.pageStart);
                const QString name = state.folderFiles.value(state.pageStart + turn % onPage);
                if (!window.ChosenNames().contains(name)) {
                    RenameLikeTheWindow(window, folder, -1, name, originOf);
                }
            }
        }
        WaitIdle(state, window);
        if (HasFatalFailure()) return;

        // The grid shows the page's current names, ticked where chosen.
        const QStringList page = state.folderFiles.mid(state.pageStart, 20);
        ASSERT_EQ(ui.pageLabel->text(), PageLabelText(expected, state.pageCount));
        ASSERT_EQ(ui.thumbList->count(), page.size()) << "turn " << turn;
        const QStringList chosen = window.ChosenNames();
        for (int i = 0; i < ui.thumbList->count(); ++i) {
            const QListWidgetItem* item = ui.thumbList->item(i);
            ASSERT_EQ(item->text(), page[i]) << "turn " << turn;
            ASSERT_EQ(item->checkState() == Qt::Checked, chosen.contains(page[i]))
                << item->text().toStdString();
        }
        // Now and then the user ticks a thumbnail.
        if (turn % 5 == 0) {
            QListWidgetItem* item = ui.thumbList->item(turn % ui.thumbList->count());
            if (item->checkState() != Qt::Checked) item->setCheckState(Qt::Checked);
        }
        watchdog.Beat("turn " + std::to_string(turn));
    }
    const double turnsMs = MsSince(start);
    conversions.Stop();
    std::printf(
        "soak: %d turns in %.0f ms (%.1f ms a turn), %d conversions done and %d failed "
        "alongside\n",
        turns, turnsMs, turnsMs / turns, conversions.converted(), conversions.failed());
    EXPECT_GT(conversions.converted(), 0) << "the conversions ran alongside the turns";

    EXPECT_EQ(state.busyCounter.load(), 0);
    // Every file is in the folder under its current name with its original bytes,
    // and nothing else is.
    QStringList current;
    for (const auto& [name, origin] : originOf) {
        current << name;
        EXPECT_EQ(ReadAll(folder + u'/' + name), originals[origin])
            << name.toStdString() << " (was " << origin.toStdString() << ")";
    }
    QStringList entries = EntriesOf(folder);
    entries.sort();
    current.sort();
    EXPECT_EQ(entries, current);
    QStringList listed = state.folderFiles;
    listed.sort();
    EXPECT_EQ(listed, current) << "folderFiles follows the renames";
    for (const QString& name : window.ChosenNames()) {
        EXPECT_TRUE(originOf.count(name)) << "chosen row names no file: " << name.toStdString();
    }

    // No scratch file, temporary target or backing file is left, and every output
    // is one whole picture.
    EXPECT_TRUE(EntriesOf(scratch).isEmpty()) << Joined(EntriesOf(scratch));
    const QStringList ours =
        QDir(state.scratchFolder).entryList({kPrefix + u'*'}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(ours.isEmpty()) << Joined(ours);
    EXPECT_TRUE(tmpdir.BackingFiles().isEmpty()) << Joined(tmpdir.BackingFiles());
    const QString check = root.file(QStringLiteral("check.bmp"));
    const QRegularExpression outputName(QStringLiteral("^soak-\\d\\d[r0-9]*\\.(jpg|png|bmp|tif)$"));
    for (const QString& name : EntriesOf(output)) {
        EXPECT_TRUE(outputName.match(name).hasMatch()) << "stray output " << name.toStdString();
        EXPECT_EQ(varnel::ConvertToBmp(QFile::encodeName(output + name).toStdString(),
                                       QFile::encodeName(check).toStdString()),
                  varnel::ConvertOk)
            << name.toStdString();
    }
}

TEST_F(SoakTest, QuittingDuringALoadClosesOnceTheLoadEnds) {
    MakeFolder();
    ConversionLoad conversions(folder, output, scratch);
    struct Case {
        const char* what;
        bool openFirst;
        std::function<void(Ui::MainWindow&)> startLoad;
    } cases[] = {
        {"opening the folder", false,
         [](Ui::MainWindow& ui) { QTest::keyClick(ui.folderEdit, Qt::Key_Return); }},
        {"a page turn by hot key", true,
         [](Ui::MainWindow& ui) { QTest::keyClick(ui.thumbList, Qt::Key_S); }},
        {"a page turn by button", true, [](Ui::MainWindow& ui) { ui.pageDownButton->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppState state;
        auto* window = new MainWindow(state);
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<MainWindow> alive(window);
        window->show();
        QApplication::setActiveWindow(window);
        Ui::MainWindow& ui = window->form();
        ui.folderEdit->setText(folder);
        if (c.openFirst) Open(state, *window, folder);

        c.startLoad(ui);
        ASSERT_NE(state.busyCounter.load(), 0) << "a load runs";
        int busyWhenAsked = -1;
        dialogs.onMessage = [&](const platform::MessageRequest&) {
            busyWhenAsked = state.busyCounter.load();
        };
        dialogs.messageAnswers = {MessageAnswer::Ok};
        CloseSpy spy(state.busyCounter);
        window->installEventFilter(&spy);
        LoadEndWatch watch(state.busyCounter);
        ui.exitButton->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto gone = Clock::now();
        dialogs.onMessage = nullptr;

        ASSERT_TRUE(alive.isNull()) << "the window was closed and deleted";
        EXPECT_NE(busyWhenAsked, 0) << "the question came during the load";
        EXPECT_EQ(spy.busyAtClose, 0) << "the window closed only once the load had ended";
        EXPECT_EQ(state.busyCounter.load(), 0);
        EXPECT_FALSE(state.loaderThread.joinable()) << "the loader was joined";
        const auto stillRunning = watch.StillRunningAt();
        EXPECT_LE(stillRunning, gone);
        std::printf("quit during %s: window gone at most %.2f ms after the load ended\n", c.what,
                    std::chrono::duration<double, std::milli>(gone - stillRunning).count());
        if (!alive.isNull()) delete alive.data();
    }
    conversions.Stop();
    EXPECT_TRUE(tmpdir.BackingFiles().isEmpty()) << Joined(tmpdir.BackingFiles());
}

}  // namespace
