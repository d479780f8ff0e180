// The program's own resources: the window takes its icon (100) and class name (string 101) from
// them, and a test program has neither, so the built program is read as a data file.
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramResources, TheProgramCarriesItsIconAndClassName) {
    HMODULE program = LoadLibraryExW(KSBY_PROGRAM_EXE, nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr) << "error " << GetLastError();
    const wchar_t* text = nullptr;
    const int length = LoadStringW(program, 101, reinterpret_cast<LPWSTR>(&text), 0);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::wstring(text, static_cast<std::size_t>(length)), L"KSBY_P3D");
    EXPECT_NE(FindResourceW(program, MAKEINTRESOURCEW(100), MAKEINTRESOURCEW(14)),
              nullptr) // 14: an icon group
        << "no icon group 100";
    FreeLibrary(program);
}

} // namespace
