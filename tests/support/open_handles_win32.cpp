/*
 * Counts the kernel handles this process holds by asking ntdll's NtQuerySystemInformation for the
 * system-wide handle table and counting the entries whose process id matches the current process.
 * The table is read into a byte buffer that starts at 64 KiB and doubles while the query reports a
 * length mismatch. A missing export or any other failing status yields 0.
 */
#include "support/open_handles.h"

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <vector>

namespace ksb::test {

namespace {

// The system's handle table (SystemHandleInformation, 16), as ntdll gives it: Wine answers it,
// while its GetProcessHandleCount reports no handles at all.
struct HandleEntry {
    USHORT processId;
    USHORT creatorBackTraceIndex;
    UCHAR objectType;
    UCHAR attributes;
    USHORT value;
    void* object;
    ULONG grantedAccess;
};
struct HandleTable {
    ULONG count;
    // Declared with one entry, but the query writes count entries directly after the count, all
    // inside the byte buffer.
    HandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI*)(int, void*, ULONG, ULONG*);
constexpr int kSystemHandleInformation = 16;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

} // namespace

std::size_t openHandleCount() {
    const auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) {
        return 0;
    }
    // 1 << 16 bytes to start; the needed size the query reports is not used, the buffer just
    // doubles each retry.
    std::vector<std::uint8_t> buffer(1 << 16);
    LONG status = 0;
    while (true) {
        ULONG needed = 0;
        status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                       &needed);
        if (status != kStatusInfoLengthMismatch) {
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (status < 0) {
        return 0;
    }
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    // Compared in the entry's 16-bit width, so the process id is cut to the same width as the
    // table's field.
    const auto self = static_cast<USHORT>(::GetCurrentProcessId());
    std::size_t count = 0;
    for (ULONG i = 0; i < table->count; ++i) {
        count += table->entries[i].processId == self ? 1 : 0;
    }
    return count;
}

} // namespace ksb::test
