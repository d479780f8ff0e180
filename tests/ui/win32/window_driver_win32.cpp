// The window tests' driver for the Win32 window under Wine: the thread's message loop, the
// window's own pixels through GDI, and input through SendInput as a user's would arrive.
#include "platform/win32/windows_api.h"
#include "window_driver.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace ksb::test {

// Ends the names of the screenshot and geometry files, so the two back ends' outputs sit side by
// side.
const char* const kBackEnd = "win32";

namespace {

void lf_dispatchPending() {
    MSG message{};
    // Drains every message of this thread for any window; TranslateMessage turns key presses into
    // WM_CHAR before they are dispatched.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void lf_send(std::vector<INPUT> inputs) {
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // SendInput returns how many events it inserted, so anything short of all of them counts as
    // failure.
    if (sent != inputs.size()) {
        throw std::runtime_error("SendInput failed");
    }
}

INPUT lf_key(WORD vk, WORD scan, DWORD flags) {
    // Zeroing first leaves the time and extra fields 0, so the system fills in the time.
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    return in;
}

} // namespace

bool pumpUntil(const std::function<bool()>& done, double boundSeconds) {
    // The double bound becomes the clock's own duration: 10.0 gives ten seconds.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(boundSeconds));
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // done() is asked once more at the deadline, so a condition that became true during
            // the last dispatch still counts.
            return done();
        }
        // Sleeps up to 20 ms until any message or input arrives, so the loop neither spins nor
        // misses time-based conditions for long.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        lf_dispatchPending();
    }
    return true;
}

bool settle(ui::ProgramWindowPort& port, double boundSeconds) {
    HWND window = port.window();
    // Writes from other threads arrive with the queue's next drain (at most 0.1 s away).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    // The result is ignored: the condition depends only on time, so it ends after 150 ms unless
    // the bound is shorter.
    pumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, boundSeconds);
    // Paints any invalid part of the window and its children now, instead of waiting for WM_PAINT
    // to come through the queue.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    // Settled means no update region is left in the main window.
    return pumpUntil([&] { return GetUpdateRect(window, nullptr, FALSE) == FALSE; },
                     boundSeconds);
}

Screen captureClient(ui::ProgramWindowPort& port) {
    HWND window = port.window();
    RECT client{};
    GetClientRect(window, &client);
    Screen screen;
    screen.width = client.right;
    screen.height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = screen.width;
    // A negative height makes the DIB top-down, so its row 0 is the client's top row, as in
    // Screen.
    info.bmiHeader.biHeight = -screen.height; // top down
    info.bmiHeader.biPlanes = 1;
    // Four bytes a pixel means the rows need no padding, so pixel i starts at byte i * 4.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        DeleteDC(memory);
        ReleaseDC(window, source);
        throw std::runtime_error("cannot make a bitmap for the capture");
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, screen.width, screen.height, source, 0, 0, SRCCOPY);
    // GDI may batch the copy, so it is flushed before the bits are read.
    GdiFlush();
    const auto* bgra = static_cast<const std::uint8_t*>(bits);
    const std::size_t pixels = static_cast<std::size_t>(screen.width) * screen.height;
    screen.rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        // The DIB holds blue, green, red, then an unused byte; the bytes {255, 204, 153, 0} become
        // {153, 204, 255} in Screen.
        screen.rgb[i * 3] = bgra[i * 4 + 2];
        screen.rgb[i * 3 + 1] = bgra[i * 4 + 1];
        screen.rgb[i * 3 + 2] = bgra[i * 4];
    }
    // The old bitmap is selected back first, because a bitmap still selected into a DC is not
    // deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return screen;
}

void saveClient(ui::ProgramWindowPort& port, const std::filesystem::path& folder,
                const std::string& name) {
    const Screen screen = captureClient(port);
    // A binary PPM: every image viewer reads it, and it needs no encoder.
    std::ofstream out(folder / (name + "-" + kBackEnd + ".ppm"), std::ios::binary);
    out << "P6\n" << screen.width << ' ' << screen.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(screen.rgb.data()),
              static_cast<std::streamsize>(screen.rgb.size()));
    // The stream's state after the writes also covers a file that could not be opened.
    if (!out) {
        throw std::runtime_error("cannot write the screenshot " + name);
    }
}

void clickClient(ui::ProgramWindowPort& port, int x, int y) {
    POINT at{x, y};
    // SetCursorPos works in screen coordinates, and the button events, which carry no move flag,
    // act wherever the cursor is.
    ClientToScreen(port.window(), &at);
    if (!SetCursorPos(at.x, at.y)) {
        throw std::runtime_error("SetCursorPos failed");
    }
    INPUT down{};
    down.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    INPUT up = down;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    lf_send({down, up});
}

void typeKeys(const std::string& text) {
    std::vector<INPUT> inputs;
    for (const char c : text) {
        // Each byte is sent as its own UTF-16 unit through a Unicode keystroke, with no virtual
        // key: '5' becomes unit 0x35, down then up.
        const auto unit = static_cast<WORD>(static_cast<unsigned char>(c));
        inputs.push_back(lf_key(0, unit, KEYEVENTF_UNICODE));
        inputs.push_back(lf_key(0, unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    lf_send(std::move(inputs));
}

void pressEnter() {
    // A real virtual key, unlike typeKeys, so the field receives a Return keystroke and its
    // WM_CHAR.
    lf_send({lf_key(VK_RETURN, 0, 0), lf_key(VK_RETURN, 0, KEYEVENTF_KEYUP)});
}

} // namespace ksb::test
