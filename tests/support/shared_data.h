#pragma once

// The shared test pictures beside the source tree (../shared: the corpus of the windows' readers
// and the wider corpus of varnel-convert's formats). On a developer's machine they are optional:
// a test that reads them skips, saying so, where they are missing. Where CI is set they must be
// there, so that a check that silently stopped running cannot pass: a missing folder fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace varnel::test {

// ../shared beside the source tree, or VARNEL_SHARED_DIR from the environment where it is set.
inline std::filesystem::path SharedDir() {
    if (const char* dir = std::getenv("VARNEL_SHARED_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    return VARNEL_SHARED_DIR;
}

inline bool OnCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::string(ci) != "0" && std::string(ci) != "false";
}

}  // namespace varnel::test

// Skips the test (fails it where CI is set) when `needed`, a file or folder under SharedDir(), is
// missing.
#define VARNEL_NEED_SHARED(needed)                                                            \
    do {                                                                                      \
        const std::filesystem::path varnel_needed_ = (needed);                                \
        if (!std::filesystem::exists(varnel_needed_)) {                                       \
            if (::varnel::test::OnCi()) {                                                     \
                GTEST_FAIL() << "CI is set, yet the shared test data " << varnel_needed_      \
                             << " is missing";                                                \
            }                                                                                 \
            GTEST_SKIP() << "no shared test data at " << varnel_needed_ << ": check skipped"; \
        }                                                                                     \
    } while (0)
