#pragma once

#include <utility>

namespace platform {

// One system service with a real implementation that tests may replace: the
// installed one is the real one unless a Scoped replacement lives. Services are
// looked up and replaced on the UI thread.
template <class Service>
class Replaceable {
  public:
    explicit Replaceable(Service& real) : installed_(&real) {}
    Service& get() const { return *installed_; }
    Service* exchange(Service* replacement) { return std::exchange(installed_, replacement); }

  private:
    Service* installed_;
};

// Installs a replacement for as long as this object lives (tests).
template <class Service>
class Scoped {
  public:
    Scoped(Replaceable<Service>& slot, Service& replacement)
        : slot_(slot), previous_(slot.exchange(&replacement)) {}
    ~Scoped() { slot_.exchange(previous_); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

  private:
    Replaceable<Service>& slot_;
    Service* previous_;
};

}  // namespace platform
