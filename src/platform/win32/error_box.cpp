/*
 * Shows an error message box, owned by the window last given to setErrorBoxOwner. When
 * KSBY_ERROR_BOX_FILE is set, the title and text are written to that file instead. Every failure
 * is swallowed, so the call never throws.
 */
#include "platform/error_box.h"

#include "platform/display_text.h"
#include "platform/environment.h"
#include "platform/utf8_path.h"
#include "platform/win32/windows_api.h"

#include <atomic>
#include <fstream>
#include <optional>
#include <string>

namespace platform {

namespace {

// Kept as an atomic so one thread can set the owner while another shows a box.
std::atomic<HWND> lf_owner{nullptr};

} // namespace

void showErrorBox(std::string_view title, std::string_view text) noexcept {
    try {
        const std::string shown = displayText(text);
        if (const std::optional<std::string> file = environmentValue("KSBY_ERROR_BOX_FILE")) {
            // The file is truncated, so it holds only the latest box: the title line, then the
            // text.
            std::ofstream out(pathFromUtf8(*file), std::ios::binary | std::ios::trunc);
            out << title << '\n' << shown;
            return;
        }
        const std::wstring wideText = detail::wideFromUtf8(shown);
        const std::wstring wideTitle = detail::wideFromUtf8(displayText(title));
        HWND owner = lf_owner.load();
        // A handle that no longer names a window falls back to no owner.
        if (owner != nullptr && !::IsWindow(owner)) {
            owner = nullptr;
        }
        constexpr UINT kStyle = MB_OK | MB_ICONERROR | MB_SETFOREGROUND;
        // A window that went away meanwhile must not cost the box.
        if (::MessageBoxW(owner, wideText.c_str(), wideTitle.c_str(), kStyle) == 0 &&
            owner != nullptr) {
            ::MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), kStyle);
        }
    } catch (...) {
        // The caller has written the text to stderr as well.
    }
}

void setErrorBoxOwner(void* window) noexcept {
    lf_owner.store(static_cast<HWND>(window));
}

} // namespace platform
