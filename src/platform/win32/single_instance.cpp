/*
 * Claims a machine-wide named mutex so that a second copy of the program can detect the first.
 * acquireSingleInstance converts the UTF-8 name, creates or opens the mutex, and classifies the
 * result through win32InstanceStatus. Only an acquired result keeps the InstanceLock, which closes
 * the handle when it is destroyed. A descriptor of -1 marks an empty lock.
 */
#include "platform/single_instance.h"

#include "platform/utf_conversion.h"
#include "platform/win32/windows_api.h"
#include "platform/win32_error.h"

#include <utility>

namespace platform {

namespace {

void lf_closeHandle(std::intptr_t handle) {
    if (handle != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle));
    }
}

} // namespace

InstanceLock::~InstanceLock() {
    lf_closeHandle(descriptor_);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        lf_closeHandle(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

SingleInstanceResult acquireSingleInstance(std::string_view mutexName) {
    SingleInstanceResult result;
    std::wstring name;
    try {
        name = detail::wideFromUtf8(mutexName);
    } catch (const win32::Utf8ConversionException& e) {
        result.error = e.what();
        return result;
    }
    // Not owned: holding the handle is what keeps the name taken.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    // Read at once: CreateMutexW sets ERROR_ALREADY_EXISTS even when it returns a handle to the
    // existing mutex.
    const DWORD error = ::GetLastError();
    // The handle is wrapped before classifying, so in the alreadyRunning and failed cases it
    // closes when lock leaves scope.
    InstanceLock lock(mutex != nullptr ? reinterpret_cast<std::intptr_t>(mutex) : -1);
    result.status = detail::win32InstanceStatus(mutex != nullptr, error);
    if (result.status == SingleInstanceResult::Status::failed) {
        result.error = win32::systemCategory().message(static_cast<int>(error));
    } else if (result.status == SingleInstanceResult::Status::acquired) {
        result.lock = std::move(lock);
    }
    return result;
}

namespace detail {

SingleInstanceResult::Status win32InstanceStatus(bool handleMade, unsigned long lastError) {
    // Access denied with no handle means the mutex exists under another security context, so
    // another instance holds the name.
    if (lastError == ERROR_ALREADY_EXISTS || (!handleMade && lastError == ERROR_ACCESS_DENIED)) {
        return SingleInstanceResult::Status::alreadyRunning;
    }
    return handleMade ? SingleInstanceResult::Status::acquired
                      : SingleInstanceResult::Status::failed;
}

} // namespace detail

} // namespace platform
