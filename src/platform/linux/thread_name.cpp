/*
 * Sets and reads thread names through pthreads, cutting names to kThreadNameMax bytes. A failed
 * read gives an empty string.
 */
#include "platform/thread_name.h"

#include <pthread.h>

namespace platform {

void setThreadName(std::string_view name) {
    // The cut counts bytes, so it can split a multi-byte UTF-8 character.
    const std::string cut(name.substr(0, kThreadNameMax));
    (void)pthread_setname_np(pthread_self(), cut.c_str());
}

namespace {

std::string lf_name(pthread_t thread) {
    char buffer[kThreadNameMax + 1] = {};
    if (pthread_getname_np(thread, buffer, sizeof buffer) != 0) {
        return {};
    }
    return buffer;
}

} // namespace

std::string threadName() {
    return lf_name(pthread_self());
}

std::string threadName(std::thread& thread) {
    return lf_name(thread.native_handle());
}

} // namespace platform
