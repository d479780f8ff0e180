/*
 * Gives Win32 error codes a std::error_category named "win32", with fixed English texts for a
 * short list of codes, and maps a few errno values onto those codes. The category is a single
 * function-local static, so every error_code made with it shares one category object.
 * win32ErrorFromErrno lets errno failures be reported with the same codes and texts.
 */
#include "platform/win32_error.h"

#include <cerrno>
#include <string>

namespace win32 {

namespace {

class Win32Category final : public std::error_category {
public:
    const char* name() const noexcept override { return "win32"; }

    // The texts come from this table alone, so they are the same on every platform; for example, 5
    // gives "Access is denied."
    std::string message(int code) const override {
        switch (code) {
        case 0:
            return "The operation completed successfully.";
        case 1:
            return "Incorrect function.";
        case 2:
            return "The system cannot find the file specified.";
        case 3:
            return "The system cannot find the path specified.";
        case 5:
            return "Access is denied.";
        case 6:
            return "The handle is invalid.";
        case 8:
            return "Not enough memory resources are available to process this command.";
        case 13:
            return "The data is invalid.";
        case 31:
            return "A device attached to the system is not functioning.";
        case 32:
            return "The process cannot access the file because it is being used by another "
                   "process.";
        case 87:
            return "The parameter is incorrect.";
        case 112:
            return "There is not enough space on the disk.";
        case 206:
            return "The filename or extension is too long.";
        case 234:
            return "More data is available.";
        case 259:
            return "No more data is available.";
        case 1113:
            return "No mapping for the Unicode character exists in the target multi-byte code "
                   "page.";
        case 1630:
            return "Data of this type is not supported.";
        // Any code not listed, such as 4, gives "Unknown error 4.".
        default:
            return "Unknown error " + std::to_string(code) + ".";
        }
    }
};

} // namespace

// The static is built on the first call, and C++ makes that initialisation thread-safe. It lives
// to program exit, so the returned reference stays valid.
const std::error_category& systemCategory() noexcept {
    static const Win32Category category;
    return category;
}

} // namespace win32

namespace platform {

// EISDIR counts as access denied (5), the same as EACCES and EPERM. Any errno without an entry,
// EINVAL for example, becomes 31.
int win32ErrorFromErrno(int error) noexcept {
    switch (error) {
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5;
    case ENAMETOOLONG:
        return 206;
    default:
        return 31;
    }
}

} // namespace platform
