#pragma once

#include <map>
#include <set>

namespace platform {

// Keys registered as page hot keys, each under a fresh id (never 0). Stands in
// for the system-wide hot keys of the original desktop: the window that owns
// them consults IdFor when a key is pressed while it is active.
class HotKeyRegistry {
  public:
    // Registers key (a Qt::Key); returns a fresh id, or 0 when the key is taken.
    int Register(int key);
    // Releases id; an id that is not registered is ignored.
    void Unregister(int id);
    // The id under which key is registered, or 0.
    int IdFor(int key) const;
    bool IsRegistered(int id) const { return keysById_.count(id) != 0; }

    // Keys another program holds: registering them fails (tests).
    std::set<int> takenKeys;

  private:
    std::map<int, int> keysById_;
    int lastId_ = 0;
};

}  // namespace platform
