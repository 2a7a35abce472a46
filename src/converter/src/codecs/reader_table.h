// The one table of readers. Each format's entry owns its steps: recognise (the first bytes),
// header (headers/header_steps.h: size, depth, alpha, orientation, bounded work, no pixels) and
// pixels (its ImageReader, made under a caller's ReadPolicy). What differs between callers is the
// policy: which formats, in which order, under which rules (read_policy.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "codecs/headers/header_steps.h"
#include "codecs/image_reader.h"
#include "codecs/readers/read_policy.h"

namespace varnel {

struct ReaderEntry {
    const char* name;
    ReaderFormat format;
    // Whether the first bytes of a file (got of them, up to kRecogniseBytes) show this format's
    // signature. A Photo CD image pack shows none there: its entry never says so.
    bool (*recognise)(const std::uint8_t* head, std::size_t got);
    HeaderStep header;
    // The reader of the pixels, under the policy's rules.
    std::unique_ptr<ImageReader> (*make)(const ReadPolicy& policy);
};

// Every format's entry, in the order of ReaderFormat.
std::span<const ReaderEntry> AllReaders();
const ReaderEntry& ReaderOf(ReaderFormat format);

// The policy's readers in its order, index 0..ReaderCount(policy)-1.
int ReaderCount(const ReadPolicy& policy);
const ReaderEntry& ReaderAt(const ReadPolicy& policy, int index);
std::unique_ptr<ImageReader> MakeReader(const ReadPolicy& policy, int index);

}  // namespace varnel
