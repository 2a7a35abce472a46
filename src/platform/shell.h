#pragma once

#include <QString>
#include <functional>

namespace platform {

// Opens a file in the desktop's default application for its type, without a
// shell in between. The outcome is not reported.
void OpenWithDefaultApp(const QString& path);

// Replaces what OpenWithDefaultApp does for as long as this object lives (tests).
class ScopedOpenHook {
  public:
    explicit ScopedOpenHook(std::function<void(const QString&)> hook);
    ~ScopedOpenHook();
    ScopedOpenHook(const ScopedOpenHook&) = delete;
    ScopedOpenHook& operator=(const ScopedOpenHook&) = delete;

  private:
    std::function<void(const QString&)> previous_;
};

}  // namespace platform
