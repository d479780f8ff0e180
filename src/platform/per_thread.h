#pragma once
// An object of the calling thread's own, made on first use and destroyed when the thread ends.
// Not a thread_local with a destructor: mingw's emulated TLS frees a thread's storage before it
// runs such destructors, so on Windows they would run on freed memory.
#include <memory>

namespace platform {

// One per-thread slot: a POSIX thread-specific key (winpthreads' on Windows), whose value is
// destroyed with `destroy` when a thread that set it ends. A slot lives for the whole run.
class ThreadSlot {
public:
    using Destroy = void (*)(void*);
    explicit ThreadSlot(Destroy destroy);
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;
    // The calling thread's value; null before it set one.
    [[nodiscard]] void* get() const noexcept;
    void set(void* value);

private:
    unsigned long key_;
};

// The calling thread's T, default-made on its first call. One object per type: a use that must
// not share it with another gives it a type of its own.
template <typename T> T& perThread() {
    static ThreadSlot slot([](void* value) { delete static_cast<T*>(value); });
    if (void* value = slot.get()) {
        return *static_cast<T*>(value);
    }
    auto made = std::make_unique<T>();
    slot.set(made.get());
    return *made.release();
}

} // namespace platform
