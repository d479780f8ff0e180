/*
 * Starts a program from the test executable's own folder with each argument quoted and waits up to
 * 10 s for it to end. The result is the low byte of its exit code read as signed; -1000 means it
 * could not start, could not be waited on, or ran past the limit and was killed.
 */
#include "run_program.h"

#include "platform/win32/windows_api.h"

namespace ksb::test {

namespace {

using platform::detail::wideFromUtf8;

// Quoted as the C runtime splits a command line; the test's arguments hold no quotes.
std::wstring lf_quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

} // namespace

int runSiblingProgram(const std::string& name, const std::vector<std::string>& args) {
    std::wstring self(MAX_PATH, L'\0');
    const DWORD length =
        ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // A length equal to the buffer size means the path was cut, so -1000 is returned rather than a
    // wrong folder.
    if (length == 0 || length >= self.size()) {
        return -1000;
    }
    self.resize(length);
    const std::wstring program =
        self.substr(0, self.find_last_of(L'\\') + 1) + wideFromUtf8(name) + L".exe";
    // The command line is kept in a writable string because CreateProcessW may modify the buffer
    // it is given.
    std::wstring commandLine = lf_quoted(program);
    for (const std::string& arg : args) {
        commandLine += L" " + lf_quoted(wideFromUtf8(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return -1000;
    }
    ::CloseHandle(process.hThread);
    int result = -1000;
    DWORD code = 0;
    if (::WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(process.hProcess, &code)) {
        // An exit code of 0xFFFFFFFF keeps 0xFF, which is -1 as a signed char; 256 becomes 0.
        result = static_cast<signed char>(code & 0xFFu);
    } else {
        ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hProcess);
    return result;
}

} // namespace ksb::test
