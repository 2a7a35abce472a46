// Stand-ins for the platform's replaceable services: each answers as the test
// scripts it and records what it was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/program_start.h"
#include "platform/random.h"

namespace platform {

// Test double: records every text put on the clipboard.
class RecordingClipboard final : public Clipboard {
  public:
    QStringList texts;
    void setText(const QString& text) override { texts.append(text); }
};

// Test double: answers each reading of now() from the queue, repeating the last
// answer once the queue is down to one; counts the readings. tickMs() counts up
// by one at every call.
class ScriptedClock final : public Clock {
  public:
    std::deque<LocalTime> readings{LocalTime{2026, 3, 5, 9, 5, 7}};
    int nowCalls = 0;
    std::uint64_t ticks = 0;

    LocalTime now() override {
        ++nowCalls;
        const LocalTime reading = readings.front();
        if (readings.size() > 1) readings.pop_front();
        return reading;
    }
    std::uint64_t tickMs() override { return ++ticks; }
};

// Test double: records each start and answers `succeeds`.
class RecordingProgramStarter final : public ProgramStarter {
  public:
    std::vector<std::pair<QString, QStringList>> started;
    bool succeeds = true;
    bool start(const QString& program, const QStringList& arguments) override {
        started.emplace_back(program, arguments);
        return succeeds;
    }
};

// Test double: answers from the queue (an empty queue answers low), and records
// every range asked for.
class ScriptedRandom final : public RandomSource {
  public:
    std::deque<int> answers;
    std::vector<std::pair<int, int>> ranges;

    int between(int low, int high) override {
        ranges.emplace_back(low, high);
        if (answers.empty()) return low;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace platform
