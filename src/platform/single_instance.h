#pragma once
// The named mutex that keeps a second copy of the program from running. On Windows it is the
// system's named mutex. On Linux it becomes an exclusive flock on
// <$XDG_RUNTIME_DIR, else /tmp>/<name>.lock, every character of the name other than
// A-Z a-z 0-9 . _ - replaced by '_'. The file is never deleted: removing it while another process
// waits on it would let two instances hold "the" lock.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Holds the lock while it lives; the entry point keeps it until the process ends.
class InstanceLock {
public:
    InstanceLock() = default;
    // A descriptor on Linux, a mutex handle on Windows.
    explicit InstanceLock(std::intptr_t descriptor) noexcept : descriptor_(descriptor) {}
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool holds() const noexcept { return descriptor_ != -1; }

private:
    std::intptr_t descriptor_ = -1;
};

struct SingleInstanceResult {
    enum class Status { acquired, alreadyRunning, failed };
    Status status = Status::failed;
    // Holds the lock when acquired.
    InstanceLock lock;
    // Linux only; empty on Windows.
    std::filesystem::path lockFile;
    // The errno text (Linux) or the Win32 text (Windows) when failed.
    std::string error;
};

// Linux: the lock file's path for a mutex name.
std::filesystem::path singleInstanceLockFile(std::string_view mutexName);

SingleInstanceResult acquireSingleInstance(std::string_view mutexName);

namespace detail {
// Windows: what CreateMutexW's outcome says. A name held by an instance of another user or of
// another integrity level cannot be opened (ERROR_ACCESS_DENIED): that is another instance too.
SingleInstanceResult::Status win32InstanceStatus(bool handleMade, unsigned long lastError);
} // namespace detail

} // namespace platform
