/*
 * Wraps a POSIX thread-specific key: the constructor creates it with the destroy callback, and get
 * and set work on the calling thread's value. A failure to create the key or store a value throws
 * std::system_error.
 */
#include "platform/per_thread.h"

#include <pthread.h>
#include <system_error>

namespace platform {

ThreadSlot::ThreadSlot(Destroy destroy) {
    pthread_key_t key{};
    if (const int error = pthread_key_create(&key, destroy); error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_key_create");
    }
    // The key is kept as unsigned long because the header does not include pthread.h, so each use
    // casts it back.
    key_ = key;
}

void* ThreadSlot::get() const noexcept {
    return pthread_getspecific(static_cast<pthread_key_t>(key_));
}

void ThreadSlot::set(void* value) {
    if (const int error = pthread_setspecific(static_cast<pthread_key_t>(key_), value);
        error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_setspecific");
    }
}

} // namespace platform
