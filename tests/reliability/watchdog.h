// A watchdog for long-running tests: when the test makes no progress (no Beat)
// for the given time, it prints what it was doing and ends the process with a
// failure, so that a deadlock fails the run instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
  public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : limit_(limit), what_(std::move(what)), thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard guard(lock_);
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The test moved on; note says where it is now.
    void Beat(std::string note = {}) {
        std::lock_guard guard(lock_);
        ++beats_;
        note_ = std::move(note);
        wake_.notify_all();
    }

  private:
    void watch() {
        std::unique_lock guard(lock_);
        for (;;) {
            const long long seen = beats_;
            if (wake_.wait_for(guard, limit_, [&] { return stopped_ || beats_ != seen; })) {
                if (stopped_) return;
                continue;
            }
            std::fprintf(stderr, "watchdog: %s made no progress for %lld s (last: %s); failing\n",
                         what_.c_str(), static_cast<long long>(limit_.count()), note_.c_str());
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }

    const std::chrono::seconds limit_;
    const std::string what_;
    std::mutex lock_;
    std::condition_variable wake_;
    long long beats_ = 0;
    bool stopped_ = false;
    std::string note_;
    std::thread thread_;  // last: starts once the fields above exist
};
