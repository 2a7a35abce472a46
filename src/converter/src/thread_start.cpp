/*
 * Runs body on a new std::thread, which the caller must join or detach.
 */
#include "converter/thread_start.h"

#include <utility>

namespace varnel {

std::thread StartThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

}  // namespace varnel
