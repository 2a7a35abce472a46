/*
 * Checks how work handed over from a worker thread reaches the thread that owns the channel. The
 * tests play the UI thread: a worker posts tasks, and they run only when the test dispatches
 * events. One test follows order and waiting, the other destroys the channel while tasks are still
 * queued.
 */
#include "platform/task_channel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Dispatches the UI thread's events until done() holds or limit passes.
template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A short sleep keeps the loop from spinning while the worker makes progress.
        QThread::msleep(1);
    }
    // Asked once more, so a condition met just at the deadline still counts.
    return done();
}

TEST(UiTaskChannel, ATaskWaitedForRunsOnTheOwningThreadAfterEveryTaskPostedBeforeIt) {
    platform::UiTaskChannel channel;
    QThread* const owner = QThread::currentThread();
    std::vector<int> ran;  // touched on the owning thread only
    bool allOnOwner = true;
    std::atomic<bool> workerDone{false};
    std::size_t seenByWaiter = 0;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            channel.Post([&, i] {
                allOnOwner = allOnOwner && QThread::currentThread() == owner;
                ran.push_back(i);
            });
        }
        // Blocks the worker until the owning thread has run this task, which is why the test must
        // pump events before it joins.
        channel.RunAndWait([&] {
            allOnOwner = allOnOwner && QThread::currentThread() == owner;
            ran.push_back(50);
        });
        seenByWaiter = ran.size();  // ordered after the task by the channel's hand-over
        workerDone = true;
    });
    const bool finished = PumpUntil([&] { return workerDone.load(); });
    worker.join();
    ASSERT_TRUE(finished) << "the waited-for task never ran";
    std::vector<int> expected(51);
    for (int i = 0; i <= 50; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(ran, expected) << "in the order handed over";
    EXPECT_EQ(seenByWaiter, 51u) << "the waiter goes on only once its task and those before ran";
    EXPECT_TRUE(allOnOwner);
}

TEST(UiTaskChannel, TasksStillQueuedWhenTheChannelGoesAreDroppedUnrun) {
    auto window = std::make_unique<QObject>();
    auto* channel = new platform::UiTaskChannel(window.get());  // owned by the window
    bool ran = false;
    const auto held = std::make_shared<int>(0);
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            channel->Post([&ran, held] { ran = true; });
        }
    });
    worker.join();
    // One reference here and one in each of the three queued tasks. The worker's own lambda
    // captures by reference and adds none.
    EXPECT_EQ(held.use_count(), 4) << "queued, not yet run";
    window.reset();  // the window and its channel go before the UI thread sees the tasks
    EXPECT_EQ(held.use_count(), 1) << "what the tasks held is released";
    // The condition never holds, so this dispatches events for the full 200 ms and gives a
    // leftover task the chance to run.
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(ran) << "a task ran after its window was gone";
}

}  // namespace
