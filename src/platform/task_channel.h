#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;

namespace platform {

// Runs tasks handed over by other threads on the thread that owns the channel
// (the UI thread), while that thread dispatches its events. The hand-over goes
// through a std::mutex and an eventfd wake-up rather than through Qt's event
// queue, so that every byte that crosses threads is ordered in a way
// ThreadSanitizer can see.
class UiTaskChannel : public QObject {
  public:
    explicit UiTaskChannel(QObject* parent = nullptr);
    ~UiTaskChannel() override;

    // Runs task on the owning thread and returns when it has run. Must not be
    // called from the owning thread.
    void RunAndWait(std::function<void()> task);
    // Queues task to run on the owning thread and returns at once. Tasks still
    // queued when the channel is destroyed are dropped.
    void Post(std::function<void()> task);

  private:
    struct Entry {
        std::function<void()> task;
        bool* finished = nullptr;
    };
    void push(Entry entry);
    void drain();

    int wakeFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::mutex mutex_;
    std::condition_variable ran_;
    std::deque<Entry> queue_;
};

}  // namespace platform
