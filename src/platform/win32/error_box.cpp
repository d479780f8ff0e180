#include "platform/error_box.h"

#include "platform/environment.h"
#include "platform/utf8_path.h"
#include "platform/win32/windows_api.h"

#include <fstream>
#include <optional>
#include <string>

namespace platform {

void showErrorBox(std::string_view title, std::string_view text) noexcept {
    try {
        if (const std::optional<std::string> file = environmentValue("KSBY_ERROR_BOX_FILE")) {
            std::ofstream out(pathFromUtf8(*file), std::ios::binary | std::ios::trunc);
            out << title << '\n' << text;
            return;
        }
        ::MessageBoxW(nullptr, detail::wideFromUtf8(text).c_str(),
                      detail::wideFromUtf8(title).c_str(),
                      MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    } catch (...) {
        // A text that cannot be converted still reaches stderr through the caller.
    }
}

} // namespace platform
