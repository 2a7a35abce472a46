#pragma once

#include <QString>
#include <functional>

#include "platform/replaceable.h"

namespace platform {

// The desktop's way of opening a file in the default application for its type.
class Shell {
  public:
    virtual ~Shell() = default;
    virtual void open(const QString& path) = 0;
};

Replaceable<Shell>& shellSlot();

// Opens a file in the desktop's default application for its type, without a
// shell in between. The outcome is not reported.
void OpenWithDefaultApp(const QString& path);

// Replaces what OpenWithDefaultApp does with hook for as long as this object
// lives (tests).
class ScopedOpenHook {
  public:
    explicit ScopedOpenHook(std::function<void(const QString&)> hook)
        : hook_(std::move(hook)), installed_(shellSlot(), hook_) {}

  private:
    struct Hook final : Shell {
        explicit Hook(std::function<void(const QString&)> call) : call_(std::move(call)) {}
        void open(const QString& path) override { call_(path); }
        std::function<void(const QString&)> call_;
    };
    Hook hook_;
    Scoped<Shell> installed_;
};

}  // namespace platform
