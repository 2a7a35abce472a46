// ThreadSanitizer settings of the test programs (linked into them in TSan builds).
//
// Qt is not built with ThreadSanitizer: its own threads (the image conversion
// pool) synchronise in code TSan cannot see, so memory calls made from inside Qt
// are left unchecked, and the pool's teardown of its wait conditions at exit is
// not reported. Our own threads hand data over with std::mutex, std::thread and
// eventfd, which TSan does see.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1 halt_on_error=1";
}

extern "C" const char* __tsan_default_suppressions() {
    return "race:QWaitCondition::~QWaitCondition\n";
}
