/*
 * Checks two things: the mapping from errno values to Win32 error codes, and the texts that the
 * category named "win32" gives for codes.
 */
#include "platform/win32_error.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

TEST(Win32ErrorTest, ErrnoMapsToTheWin32Code) {
    struct Case {
        const char* name;
        int error;
        int code;
    };
    const Case cases[] = {
        {"ENOENT", ENOENT, 2}, {"ENOTDIR", ENOTDIR, 3}, {"EACCES", EACCES, 5},
        {"EPERM", EPERM, 5},   {"EISDIR", EISDIR, 5},   {"ENAMETOOLONG", ENAMETOOLONG, 206},
        {"EIO", EIO, 31},      {"ENOSPC", ENOSPC, 31},  {"zero", 0, 31},
    };
    // Several errno values share one code: EACCES, EPERM and EISDIR all give 5, and EIO, ENOSPC
    // and zero all give 31.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::win32ErrorFromErrno(c.error), c.code);
    }
}

TEST(Win32ErrorTest, CategoryGivesTheWindowsTexts) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {32, "The process cannot access the file because it is being used by another process."},
        {112, "There is not enough space on the disk."},
        {206, "The filename or extension is too long."},
        {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
        {1630, "Data of this type is not supported."},
        {123456, "Unknown error 123456."},
    };
    // The category is taken by reference, so name() and message() are asked of the same object; a
    // code with no text gives "Unknown error" followed by the number, e.g. 123456.
    const std::error_category& category = win32::systemCategory();
    EXPECT_STREQ(category.name(), "win32");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(category.message(c.code), c.text);
    }
}

} // namespace
