/*
 * Passes tasks from other threads to the owning thread. push queues an entry under the mutex and
 * then raises the eventfd; the notifier sees it readable in the owner's event loop and calls
 * drain, which runs the queue in order. RunAndWait sleeps until drain sets its flag.
 */
#include "platform/task_channel.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>
#include <stdexcept>

namespace platform {

UiTaskChannel::UiTaskChannel(QObject* parent) : QObject(parent) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) throw std::runtime_error("eventfd failed");
    notifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
}

UiTaskChannel::~UiTaskChannel() {
    // The notifier must go before the descriptor it watches is closed.
    notifier_.reset();
    ::close(wakeFd_);
}

void UiTaskChannel::push(Entry entry) {
    {
        std::lock_guard guard(mutex_);
        queue_.push_back(std::move(entry));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void UiTaskChannel::RunAndWait(std::function<void()> task) {
    bool finished = false;
    push({std::move(task), &finished});
    std::unique_lock lock(mutex_);
    ran_.wait(lock, [&finished] { return finished; });
}

void UiTaskChannel::Post(std::function<void()> task) {
    push({std::move(task), nullptr});
}

void UiTaskChannel::drain() {
    std::uint64_t count = 0;
    // Resets the counter before the queue is emptied, so a later push raises it again and no entry
    // is left without a wake-up.
    [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
    for (;;) {
        Entry entry;
        {
            std::lock_guard guard(mutex_);
            if (queue_.empty()) return;
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the mutex, so a task may itself call Post.
        entry.task();
        entry.task = nullptr;  // release what the task holds before the waiter goes on
        if (entry.finished != nullptr) {
            // The flag lives on the waiter's stack, and holding the mutex keeps RunAndWait from
            // returning before notify_all is done.
            std::lock_guard guard(mutex_);
            *entry.finished = true;
            ran_.notify_all();
        }
    }
}

}  // namespace platform
