/*
 * Runs whole page loads without a window and checks what reaches the view, how the load counter
 * moves and which slots stay blank. The fixture writes small bitmaps whose red value encodes their
 * index, sets the page fields in PageState and calls LoadPage, while RecordingView keeps what it
 * is handed. Two tests call RenderPage directly with a renderer of their own, to count or break
 * single renderings. Thread starter and memory budget are arguments, so a shortage of either can
 * be produced at will.
 */
#include "browser/page_loader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QImage>
#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <system_error>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"

namespace {

// Records what a load does to the window, and the load counter at each step.
struct RecordingView final : PageView {
    PageState* state = nullptr;
    QString pageLabel, status;
    // -1 marks a step that no load has reached yet; the tests expect 1, 11 and 0 here, so it
    // cannot be mistaken for a real reading.
    int counterAtBegin = -1, counterWhenStatusHidden = -1, counterAtFinish = -1;
    bool statusShown = false;
    std::vector<QImage> images;
    QStringList names;

    void BeginLoad(const QString& label) override {
        pageLabel = label;
        counterAtBegin = state->busyCounter;
    }
    void ShowStatus(const QString& text) override {
        status = text;
        statusShown = true;
    }
    void HideStatus() override {
        statusShown = false;
        counterWhenStatusHidden = state->busyCounter;
    }
    void FillPage(std::vector<QImage> i, QStringList n) override {
        images = std::move(i);
        names = std::move(n);
    }
    void Finish() override { counterAtFinish = state->busyCounter; }
};

class PageLoaderTest : public ::testing::Test {
  protected:
    TestFolder folder, scratch;
    PageState state;
    RecordingView view;

    void SetUp() override {
        view.state = &state;
        for (auto& canvas : state.thumbCanvases) canvas = std::make_unique<ThumbCanvas>();
        state.currentFolder = folder.path();
        state.scratchFolder = scratch.path();
    }

    // A folder of n small pictures; every file's top-left pixel differs from the
    // rest, so a rendered picture is not all transparent.
    void MakeFiles(int n) {
        // The list is set by hand, without the folder listing, so index, name and colour stay tied
        // together.
        state.folderFiles.clear();
        for (int i = 0; i < n; ++i) {
            // A 6 x 6 picture is not enlarged and lands at 54 to 59 on the 115-pixel canvas, so
            // (57, 57) lies inside it and the canvas corner keeps the background colour.
            QImage image(6, 6, QImage::Format_RGB32);
            image.fill(QColor(10 * (i % 20), 100, 50));
            const QString name = QStringLiteral("p%1.bmp").arg(i, 3, 10, QLatin1Char('0'));
            image.save(folder.file(name), "BMP");
            state.folderFiles.append(name);
        }
        // Rounds up: 0 files give 0 pages, 20 give 1, 21 give 2 and 45 give 3.
        state.pageCount = (n + 19) / 20;
    }

    void Load(int page, const varnel::ThreadStarter& starter = varnel::StartThread,
              varnel::MemoryBudget& memory = varnel::MemoryBudget::System()) {
        state.currentPage = page;
        state.loadedPage = page;
        state.pageStart = page * 20;
        // The load itself counts as 1 before LoadPage runs. Ten workers bring the counter to 11,
        // and it must be back at 0 when the view is told to finish.
        state.busyCounter = 1;
        LoadPage(state, view, starter, memory);
    }
};

TEST_F(PageLoaderTest, PagesOfZeroTwentyTwentyOneAndFortyFiveFiles) {
    struct Case {
        int files, page;
        const char* label;
        int items;
    };
    // An empty folder still loads, as page 1 of 0 with no items. Page index 2 of 45 files starts
    // at file 40 and so has 5 items.
    const Case cases[] = {
        {0, 0, "当前页：1 / 0", 0},   {20, 0, "当前页：1 / 1", 20}, {21, 1, "当前页：2 / 2", 1},
        {45, 0, "当前页：1 / 3", 20}, {45, 2, "当前页：3 / 3", 5},
    };
    for (const auto& c : cases) {
        MakeFiles(c.files);
        Load(c.page);
        EXPECT_EQ(view.pageLabel, QString::fromUtf8(c.label)) << c.files << " files";
        EXPECT_EQ(view.status,
                  QStringLiteral("...正在载入第%1页%2张图片...").arg(c.page + 1).arg(c.items));
        // The two size checks stop the test on a mismatch, because the loop below indexes both
        // lists.
        ASSERT_EQ(view.names.size(), c.items);
        ASSERT_EQ(int(view.images.size()), c.items);
        for (int j = 0; j < c.items; ++j) {
            EXPECT_EQ(view.names[j], state.folderFiles[c.page * 20 + j]);
            // Item j shows canvas j: its centre carries that file's colour.
            EXPECT_EQ(view.images[j].pixelColor(57, 57).red(), 10 * ((c.page * 20 + j) % 20));
        }
        EXPECT_EQ(view.counterAtBegin, 1);
        EXPECT_EQ(view.counterWhenStatusHidden, 11) << "all ten workers counted themselves";
        EXPECT_EQ(view.counterAtFinish, 0);
        EXPECT_FALSE(view.statusShown);
    }
}

TEST_F(PageLoaderTest, WorkersThatCannotStartCountAsFinished) {
    MakeFiles(20);
    int started = 0;
    // Throws on calls 0, 3, 6 and 9, so six of the ten workers run and have to cover all 20
    // positions between them.
    const varnel::ThreadStarter everyThirdFails = [&started](std::function<void()> body) {
        if (started++ % 3 == 0)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
    Load(0, everyThirdFails);
    EXPECT_EQ(view.counterWhenStatusHidden, 11);
    EXPECT_EQ(state.busyCounter.load(), 0);
    ASSERT_EQ(view.names.size(), 20);
    EXPECT_EQ(view.images[19].pixelColor(57, 57).red(), 190) << "the workers that ran did it all";

    // The return type is written out because a body that only throws would be deduced as void,
    // which does not convert to the std::thread a starter must return.
    const varnel::ThreadStarter noneStart = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    Load(0, noneStart);
    EXPECT_EQ(state.busyCounter.load(), 0) << "the load still ends";
    ASSERT_EQ(view.names.size(), 20) << "items with their names, pictures left blank";
    for (int j = 0; j < 20; ++j) {
        EXPECT_EQ(qAlpha(view.images[j].pixel(57, 57)), 0) << "no picture of the load before";
        EXPECT_TRUE(state.thumbCanvases[j]->pictureBytes().isEmpty()) << "nor for the preview";
    }
}

// Every picture is rendered only once memory admits it. With a budget smaller than any picture
// each one is rendered alone, by the same ten workers, and the page comes out the same.
TEST_F(PageLoaderTest, PicturesWaitForMemory) {
    MakeFiles(20);
    // This is 288 bytes, far above the budget of 1 byte below, so no picture ever fits beside
    // another.
    EXPECT_EQ(ThumbnailWorkingBytes(state.currentFolder, state.folderFiles[0]), 6u * 6 * 4 * 2);
    varnel::MemoryBudget budget(std::uint64_t{1});
    std::atomic<int> started{0};
    const varnel::ThreadStarter counting = [&started](std::function<void()> body) {
        ++started;
        return std::thread(std::move(body));
    };
    Load(0, counting, budget);
    EXPECT_EQ(started, 10);
    // Each picture is admitted once, and with nothing left in flight every admission has been
    // given back.
    EXPECT_EQ(budget.Admitted(), 20);
    EXPECT_EQ(budget.InFlight(), 0);
    ASSERT_EQ(view.images.size(), 20u);
    for (int j = 0; j < 20; ++j) EXPECT_EQ(view.images[j].pixelColor(57, 57).red(), 10 * j) << j;
    EXPECT_EQ(view.counterWhenStatusHidden, 11);
}

// A picture estimated above all the memory the process could have (here an address-space limit
// 1 GiB above what it holds; a PNG that claims 16384 x 16384 is estimated at 2 GiB) keeps its
// blank slot at once: it is never rendered, while the pictures beside it are. Run in a fresh
// process, whose limit is its own.
TEST_F(PageLoaderTest, APictureThatCanNeverFitGetsABlankSlotAtOnce) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
    // The threadsafe style starts the test binary again for the child instead of only forking, so
    // the child runs this test from its beginning, test files included, until it reaches the
    // check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MakeFiles(2);
    // Signature, IHDR with its CRC, and the start of the first IDAT: as far as libpng reads a
    // header.
    QByteArray huge(
        "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x40\0\0\0\x40\0\x08\x02\0\0\0"
        "\x26\xaa\x87\xd3\0\0\0\0IDAT",
        41);
    QFile file(folder.file(QStringLiteral("huge.png")));
    // A short write would leave a different file from the one intended. The 41 passed above is
    // needed because the data contains zero bytes, where a plain C string would end.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(huge) == huge.size());
    file.close();
    const PageLoad load{state.currentFolder,
                        {state.folderFiles[0], QStringLiteral("huge.png"), state.folderFiles[1]},
                        state.scratchFolder};
    // Runs only in the child and always ends it, by exit code: 0 for the right slots, 1 for wrong
    // ones, 3 if the limit could not be set.
    const auto check = [&load] {
        QFile status(QStringLiteral("/proc/self/status"));
        long long held = -1;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmSize:"))
                    held = line.mid(7).trimmed().split(' ')[0].toLongLong();
            }
        }
        // VmSize is given in kB: a value of 200000 becomes 204800000 bytes, and 1 GiB more makes a
        // limit of 1278541824.
        const rlimit limit{static_cast<rlim_t>(held * 1024 + (1LL << 30)),
                           static_cast<rlim_t>(held * 1024 + (1LL << 30))};
        if (held < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) std::exit(3);
        // Atomic because the renderer runs on the worker threads.
        std::atomic<int> hugeRendered{0};
        const SlotRenderer render = [&hugeRendered](const PageLoad& l, const QString& name) {
            if (name == QStringLiteral("huge.png")) ++hugeRendered;
            return RenderSlot(l, name);
        };
        const std::vector<ThumbCanvas> canvases = RenderPage(
            load, varnel::StartThread, varnel::MemoryBudget::System(), [] {}, render);
        const bool right = hugeRendered == 0 && canvases.size() == 3 &&
                           canvases[1].pictureBytes().isEmpty() &&
                           canvases[0].rendered().pixelColor(57, 57) == QColor(0, 100, 50) &&
                           canvases[2].rendered().pixelColor(57, 57) == QColor(10, 100, 50);
        std::exit(right ? 0 : 1);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

// A rendering that throws (out of memory, say) leaves its position blank; the other positions
// are rendered and every worker still ends.
TEST_F(PageLoaderTest, ARenderingThatThrowsLeavesABlankSlot) {
    MakeFiles(20);
    const PageLoad load{state.currentFolder, state.folderFiles, state.scratchFolder};
    struct Case {
        const char* what;
        std::function<void()> fault;
    };
    // The int is there because a handler for std::exception alone would let it pass, and an
    // exception that leaves a thread's function ends the whole program.
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }},
        {"runtime_error", [] { throw std::runtime_error("decoder gave up"); }},
        {"int", [] { throw 7; }},
    };
    for (const auto& c : cases) {
        const SlotRenderer failsOnEveryThird = [&c](const PageLoad& l, const QString& name) {
            // Names are unique, so the index is the position: 1, 4, 7 and so on up to 19 throw,
            // which is 7 of the 20, and the other 13 render.
            if (l.names.indexOf(name) % 3 == 1) c.fault();
            return RenderSlot(l, name);
        };
        std::atomic<int> ended{0};
        const std::vector<ThumbCanvas> canvases = RenderPage(
            load, varnel::StartThread, varnel::MemoryBudget::System(), [&ended] { ++ended; },
            failsOnEveryThird);
        EXPECT_EQ(ended, 10) << c.what;
        ASSERT_EQ(canvases.size(), 20u) << c.what;
        for (int j = 0; j < 20; ++j) {
            const bool blank = j % 3 == 1;
            EXPECT_EQ(canvases[j].pictureBytes().isEmpty(), blank) << c.what << " slot " << j;
            // The canvas itself is read here, before its background is made transparent for the
            // view, so a blank slot shows the background colour and not alpha 0.
            EXPECT_EQ(canvases[j].rendered().pixelColor(57, 57),
                      blank ? ThumbCanvas::kBackground : QColor(10 * j, 100, 50))
                << c.what << " slot " << j;
        }
    }
}

TEST_F(PageLoaderTest, UnreadableFilesLeaveBlankTransparentSlots) {
    MakeFiles(3);
    // Slot 1 opens but does not decode, and slot 2 is still in the list though its file is gone.
    // Slot 0 stays good, which shows that the alpha check can tell the two apart.
    folder.write(state.folderFiles[1], "garbage");
    QFile::remove(folder.file(state.folderFiles[2]));
    Load(0);
    ASSERT_EQ(view.images.size(), 3u);
    for (int j : {1, 2}) {
        const QImage& icon = view.images[j];
        for (QPoint p : {QPoint(0, 0), QPoint(57, 57), QPoint(114, 114)}) {
            EXPECT_EQ(qAlpha(icon.pixel(p)), 0) << "slot " << j;
        }
    }
    EXPECT_EQ(qAlpha(view.images[0].pixel(57, 57)), 255);
}

}  // namespace
