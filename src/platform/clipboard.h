/*
 * Offers a text clipboard behind an interface: clipboard() asks the slot on each call, so callers
 * should not keep the reference beyond a ScopedClipboard's life.
 */
#pragma once

#include <QString>

#include "platform/replaceable.h"

namespace platform {

// The desktop's clipboard (text only).
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

Replaceable<Clipboard>& clipboardSlot();
inline Clipboard& clipboard() {
    return clipboardSlot().get();
}
struct ScopedClipboard : Scoped<Clipboard> {
    explicit ScopedClipboard(Clipboard& replacement) : Scoped(clipboardSlot(), replacement) {}
};

}  // namespace platform
