/*
 * Waits for a steady-clock deadline by running short event loops one after another, so the
 * caller's event handlers may run before it returns.
 */
#include "app/wait_pumping.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <thread>

void WaitPumping(std::int64_t microseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::microseconds(microseconds);
    if (QThread::currentThread()->eventDispatcher() == nullptr) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        // Rounding up turns 1500 microseconds into a 2 ms timer; the loop condition then checks
        // the clock again in case it fired early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(std::chrono::milliseconds(std::max<std::int64_t>(1, left.count())));
        loop.exec();
    }
}
