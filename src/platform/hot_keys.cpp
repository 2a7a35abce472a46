/*
 * Keeps a table from id to key, searched by key to refuse duplicates.
 */
#include "platform/hot_keys.h"

namespace platform {

int HotKeyRegistry::Register(int key) {
    if (takenKeys.count(key) != 0 || IdFor(key) != 0) return 0;
    // Incremented before use, so ids start at 1 and are not reused after Unregister.
    const int id = ++lastId_;
    keysById_[id] = key;
    return id;
}

void HotKeyRegistry::Unregister(int id) {
    keysById_.erase(id);
}

int HotKeyRegistry::IdFor(int key) const {
    for (const auto& [id, registered] : keysById_) {
        if (registered == key) return id;
    }
    return 0;
}

}  // namespace platform
