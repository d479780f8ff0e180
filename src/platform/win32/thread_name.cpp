#include "platform/thread_name.h"

#include "platform/win32/windows_api.h"

#include <pthread.h>

namespace platform {

namespace {

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// Windows 10 1607 and later only: looked up at run time so that the program starts without them.
template <typename Function> Function lf_kernelFunction(const char* name) {
    for (const wchar_t* module : {L"kernel32.dll", L"kernelbase.dll"}) {
        if (const HMODULE handle = ::GetModuleHandleW(module)) {
            if (const FARPROC found = ::GetProcAddress(handle, name)) {
                return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
            }
        }
    }
    return nullptr;
}

} // namespace

void setThreadName(std::string_view name) {
    static const auto set = lf_kernelFunction<SetDescription>("SetThreadDescription");
    if (set == nullptr) {
        return;
    }
    try {
        const std::wstring wide = detail::wideFromUtf8(name.substr(0, kThreadNameMax));
        (void)set(::GetCurrentThread(), wide.c_str());
    } catch (const std::exception&) {
        // A name cut inside a character, or not text: the old name stays.
    }
}

namespace {

std::string lf_name(HANDLE thread) {
    static const auto get = lf_kernelFunction<GetDescription>("GetThreadDescription");
    PWSTR text = nullptr;
    if (thread == nullptr || get == nullptr || FAILED(get(thread, &text)) || text == nullptr) {
        return {};
    }
    std::string name;
    try {
        name = detail::utf8FromWide(text);
    } catch (const std::exception&) {
        name.clear();
    }
    ::LocalFree(text);
    return name;
}

} // namespace

std::string threadName() {
    return lf_name(::GetCurrentThread());
}

// std::thread runs on winpthreads here: its handle leads to the Win32 thread.
std::string threadName(std::thread& thread) {
    return lf_name(static_cast<HANDLE>(pthread_gethandle(thread.native_handle())));
}

} // namespace platform
