// The message box of a failed start or an escaped exception under Wine: owned by the program's
// window while it exists (a window kept on top cannot hide a box it owns), with no owner once
// the window is gone, and its text read in the ANSI code page where it is not UTF-8.
#include "platform/error_box.h"
#include "platform/win32/windows_api.h"
#include "support/scoped_env.h"
#include "ui/win32/win32_window_port.h"
#include "window_driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWindowWidth = 880;
constexpr int kWindowHeight = 516;
// The first tick of the box's own loop finds it; the count only bounds a broken run.
constexpr UINT kTickMs = 10;
constexpr int kMaxTicks = 1000;

class PaintedEvents final : public ui::WindowEvents {
public:
    void onCreate() override {}
    void onPaint(ui::Canvas& canvas) override {
        ++paints;
        canvas.fillRect({0, 0, kWindowWidth, kWindowHeight}, {153, 204, 255});
    }
    void onCloseRequested() override {}
    void onCommand(std::uint16_t) override {}
    void onEnter(std::uint16_t) override {}
    void onAppMessage(ui::AppMessage) override {}

    int paints = 0;
};

// What the box was when it stood: its owner and the texts of its parts.
struct SeenBox {
    bool seen = false;
    HWND owner = nullptr;
    std::vector<std::wstring> texts;
};

// The timer procedure has no context argument.
SeenBox* lf_seen = nullptr;
int lf_ticks = 0;

BOOL CALLBACK lf_findBox(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    if (GetClassNameW(window, name, 16) > 0 && std::wstring(name) == L"#32770" &&
        IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK lf_collectText(HWND child, LPARAM texts) {
    wchar_t text[256] = {};
    const int n = GetWindowTextW(child, text, 256);
    if (n > 0) {
        reinterpret_cast<std::vector<std::wstring>*>(texts)->emplace_back(
            text, static_cast<std::size_t>(n));
    }
    return TRUE;
}

// Runs inside the box's modal loop: notes the box and closes it.
void CALLBACK lf_onTick(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), lf_findBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr && ++lf_ticks < kMaxTicks) {
        return;
    }
    KillTimer(nullptr, timer);
    if (box != nullptr && lf_seen != nullptr) {
        lf_seen->seen = true;
        lf_seen->owner = GetWindow(box, GW_OWNER);
        EnumChildWindows(box, lf_collectText, reinterpret_cast<LPARAM>(&lf_seen->texts));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

SeenBox lf_showBox(std::string_view text) {
    SeenBox seen;
    lf_seen = &seen;
    lf_ticks = 0;
    SetTimer(nullptr, 0, kTickMs, lf_onTick);
    platform::showErrorBox("KSBY_P3D", text);
    lf_seen = nullptr;
    return seen;
}

bool lf_holds(const SeenBox& box, const std::wstring& text) {
    for (const std::wstring& t : box.texts) {
        if (t == text) {
            return true;
        }
    }
    return false;
}

TEST(ErrorBoxOwner, TheWindowOwnsTheBoxWhileItExistsAndTheTextIsRead) {
    const UINT page = GetACP();
    ASSERT_TRUE(page == 1252 || page == CP_UTF8) << "ANSI code page " << page;
    const std::wstring shown =
        page == 1252 ? L"Zugriff verweigert: J\u00FCrgen" : L"Zugriff verweigert: J\uFFFDrgen";
    const ksb::test::ScopedEnv noFile("KSBY_ERROR_BOX_FILE", std::nullopt);
    {
        PaintedEvents events;
        ui::Win32WindowPort port;
        ASSERT_TRUE(port.create("KSBY_P3D", 60, 30, kWindowWidth, kWindowHeight, events))
            << port.createFailure();
        port.show();
        port.setTopmost(true);
        ASSERT_TRUE(ksb::test::pumpUntil([&] { return events.paints > 0; }, 10.0));

        const SeenBox box = lf_showBox("Zugriff verweigert: J\xFCrgen");
        ASSERT_TRUE(box.seen) << "no box";
        EXPECT_EQ(port.window(), box.owner);
        EXPECT_TRUE(lf_holds(box, shown));
    }
    // The window is gone: the box stands alone.
    const SeenBox alone = lf_showBox("main: bad_alloc");
    ASSERT_TRUE(alone.seen) << "no box";
    EXPECT_EQ(nullptr, alone.owner);
    EXPECT_TRUE(lf_holds(alone, L"main: bad_alloc"));
}

} // namespace
