/*
 * Implements the queued window port with one Win32 window whose procedure routes its messages
 * through Impl::onMessage. onMessage forwards them to the WindowEvents given to create(), guarding
 * each call with lf_dispatch. Writes from other threads land in the base class's queue. Its wake
 * posts kDrainMessage, and a timer set by run() drains at a fixed interval as well, so Impl::drain
 * runs the wake sources and delivers queued posts on the GUI thread. addControl(), show() and
 * run() do nothing until create() has made the window. The getters answer only on the GUI thread
 * and return empty values on any other.
 */
#include "ui/win32/win32_window_port.h"

#include "core/log.h"
#include "core/report_exception.h"
#include "platform/error_box.h"
#include "platform/win32/windows_api.h"
#include "ui/win32/gdi_canvas.h"
#include "ui/win32/monitor_placement.h"

#include <fmt/format.h>

#include <atomic>
#include <map>
#include <vector>

namespace ui {

// Named rather than anonymous: Impl holds these types, and Impl has external linkage.
namespace win32_port {

constexpr wchar_t kClassName[] = L"KSBY_P3D";
constexpr WORD kIconResource = 100;
constexpr UINT kClassNameResource = 101;
// Only WM_TIMER carrying this id drains; any other timer id falls through to DefWindowProcW.
constexpr UINT_PTR kDrainTimer = 1;
// The backstop for a lost wake, as the other back ends'.
constexpr UINT kDrainIntervalMs = 100;
// Background of the controls that ask through WM_CTLCOLOREDIT or WM_CTLCOLORSTATIC.
constexpr COLORREF kFieldColour = RGB(153, 204, 255);
// The window messages of the port: the two the window logic posts and the queue's wake.
constexpr UINT kStartWorkerMessage = WM_APP + 1;
constexpr UINT kEndProgramMessage = WM_APP + 2;
constexpr UINT kDrainMessage = WM_APP + 3;

// The class name is string resource 101 of the program ("KSBY_P3D"); without it, the same text.
std::wstring lf_className(HINSTANCE instance) {
    // With a buffer size of zero, LoadStringW stores a read-only pointer into the resource itself
    // and returns its length. That text is not null-terminated, so the string is built from the
    // length.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(instance, kClassNameResource, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) {
        return kClassName;
    }
    return std::wstring(text, static_cast<std::size_t>(length));
}

// Nothing a window event throws may unwind through the system's window procedure.
template <typename Step> void lf_dispatch(Step&& step) noexcept {
    try {
        step();
    } catch (...) {
        gf_reportException("lf_wndProc");
    }
}

// One child control made by addControl, keyed by its id in Impl::controls.
struct Control {
    Kind kind;
    HWND window;
    // The edit field's own procedure, which the subclass passes everything else to.
    WNDPROC previous;
};

} // namespace win32_port

using namespace win32_port;

// The state shared between the port and the static window procedures, which find it through the
// GWLP_USERDATA of the window and of each edit field.
struct Win32WindowPort::Impl {
    // Records the constructing thread as the GUI thread; quit() posts WM_QUIT to this thread id
    // when it is called from another thread.
    explicit Impl(Win32WindowPort& owner) : port(owner), guiThreadId(GetCurrentThreadId()) {}

    // Null for an unknown id. The pointer stays valid as long as the entry exists, since std::map
    // never moves its nodes.
    const Control* find(std::uint16_t id) const {
        auto it = controls.find(id);
        return it == controls.end() ? nullptr : &it->second;
    }

    // Dropped while no events are attached, that is before create() or after it failed.
    void deliver(AppMessage message) {
        if (events != nullptr) {
            lf_dispatch([&] { events->onAppMessage(message); });
        }
    }

    void drain() {
        // The callback handed to applyQueued calls each wake source under its own guard, so one
        // that throws does not skip the rest. The posts it returns are delivered only after it has
        // returned, in their queued order.
        const std::vector<AppMessage> posts = port.applyQueued([&] {
            for (const auto& check : wakeSources) {
                lf_dispatch([&] { check(); });
            }
        });
        for (AppMessage message : posts) {
            deliver(message);
        }
    }

    // Moves a window that no monitor shows onto the primary one: a window the user cannot see
    // cannot be used, and its place is saved again at the end.
    void placeOnMonitor() const {
        // MonitorFromRect with MONITOR_DEFAULTTONULL gives null only when the rectangle touches no
        // monitor, so a window that is even partly visible stays where it is.
        HWND target = window.load();
        RECT r{};
        if (target == nullptr || !GetWindowRect(target, &r) ||
            MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr) {
            return;
        }
        MONITORINFO info{};
        info.cbSize = sizeof info;
        // The primary monitor is the one holding the screen origin; its work area leaves out the
        // taskbar.
        if (!GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) {
            return;
        }
        const Rect area{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
        // For example, an 800x600 window at (-3000,100) and a work area of 0,0,1920,1040 give x =
        // max(min(-3000, 1120), 0) = 0 and y = max(min(100, 440), 0) = 100.
        const Rect moved = gf_moveIntoArea(Rect{r.left, r.top, r.right, r.bottom}, area);
        // Only the position changes; size, z-order and activation are kept.
        SetWindowPos(target, nullptr, moved.x1, moved.y1, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        gf_logLine(fmt::format("window position {},{} is on no monitor, moved to {},{} on the "
                               "primary monitor",
                               r.left, r.top, moved.x1, moved.y1));
    }

    LRESULT onMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        // Runs inside CreateWindowExW, which is why create() attaches the events before calling
        // it.
        case WM_CREATE:
            if (events != nullptr) {
                lf_dispatch([&] { events->onCreate(); });
            }
            return 0;
        case WM_DESTROY:
            // The drain timer goes with the window, and error boxes stop using it as their owner.
            KillTimer(hwnd, kDrainTimer);
            platform::setErrorBoxOwner(nullptr);
            // The port's own end destroys the window without ending the loop of whoever runs next.
            if (!destroying) {
                PostQuitMessage(0);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(hwnd, &ps);
            if (dc != nullptr && events != nullptr) {
                // The canvas lives only for this paint, and EndPaint still runs when the handler
                // throws, since lf_dispatch catches the exception.
                GdiCanvas canvas(dc);
                lf_dispatch([&] { events->onPaint(canvas); });
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        // Returning here keeps DefWindowProcW from destroying the window.
        case WM_CLOSE:
            // The window stays until the program's end asks for it.
            if (events != nullptr) {
                lf_dispatch([&] { events->onCloseRequested(); });
            }
            return 0;
        case WM_QUERYENDSESSION: {
            // allow starts as true, so a handler that throws does not hold up the end of the
            // session.
            bool allow = true;
            if (events != nullptr) {
                lf_dispatch([&] { allow = events->onSessionEnding(); });
            }
            return allow ? TRUE : FALSE;
        }
        case WM_ENDSESSION:
            if (events != nullptr) {
                // wParam tells whether the session really ends.
                lf_dispatch([&] { events->onSessionEnd(wParam != FALSE); });
            }
            return 0;
        case WM_COMMAND: {
            // Clicks only: an edit field's notifications are no commands, its Enter comes from
            // the field's own procedure.
            const auto id = static_cast<std::uint16_t>(LOWORD(wParam));
            const Control* c = find(id);
            // Only a BN_CLICKED from a known control that is not an edit field reaches onCommand.
            if (HIWORD(wParam) == BN_CLICKED && c != nullptr && c->kind != Kind::Edit &&
                events != nullptr) {
                lf_dispatch([&] { events->onCommand(id); });
            }
            return 0;
        }
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: {
            // wParam carries the control's device context. The returned DC brush paints the
            // control's background, so it is set to the same colour as the text background.
            auto dc = reinterpret_cast<HDC>(wParam);
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, kFieldColour);
            SetDCBrushColor(dc, kFieldColour);
            return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
        }
        case WM_TIMER:
            if (wParam == kDrainTimer) {
                drain();
                return 0;
            }
            break;
        // Messages that post() sent straight to the window arrive here without passing through the
        // queue.
        case kStartWorkerMessage:
            deliver(AppMessage::StartWorker);
            return 0;
        case kEndProgramMessage:
            deliver(AppMessage::EndProgram);
            return 0;
        // Posted by the queue's wake, which the constructor sets up.
        case kDrainMessage:
            drain();
            return 0;
        default:
            break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // WM_NCCREATE carries lpCreateParams from CreateWindowExW, which is the Impl passed by
        // create(). Messages that come before it find no pointer and go to DefWindowProcW.
        if (message == WM_NCCREATE) {
            auto* impl = static_cast<Impl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
            // Controls made during WM_CREATE need their parent.
            impl->window.store(hwnd);
        }
        auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        return impl != nullptr ? impl->onMessage(hwnd, message, wParam, lParam)
                               : DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // The edit fields' subclass: Enter reports the field and never reaches it.
    static LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Each edit field's GWLP_USERDATA holds the Impl, set by addControl just before
        // subclassing, and the field's control id is the lookup key.
        auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        const auto id = static_cast<std::uint16_t>(GetDlgCtrlID(hwnd));
        const Control* c = impl != nullptr ? impl->find(id) : nullptr;
        // With no stored previous procedure there is nothing to chain to, so DefWindowProcW
        // handles the message.
        if (c == nullptr || c->previous == nullptr) {
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        if (message == WM_CHAR && wParam == 13) {
            if (impl->events != nullptr) {
                lf_dispatch([&] { impl->events->onEnter(id); });
            }
            return 0;
        }
        return CallWindowProcW(c->previous, hwnd, message, wParam, lParam);
    }

    Win32WindowPort& port;
    DWORD guiThreadId;
    // Atomic because the queue's wake reads it from writer threads. It is stored during
    // WM_NCCREATE and cleared only by the destructor or a failed create().
    std::atomic<HWND> window{nullptr};
    // Appended only by addWakeSource and called at each drain.
    std::vector<std::function<void()>> wakeSources;
    // The reason the last create() failed; cleared when create() gets past its checks.
    std::string createFailure;
    WindowEvents* events = nullptr;
    std::map<std::uint16_t, Control> controls;
    // Set only by the destructor, so WM_DESTROY knows not to post WM_QUIT.
    bool destroying = false;
};

Win32WindowPort::Win32WindowPort()
    : QueuedWindowPort([this] {
          if (HWND target = window(); target != nullptr) {
              PostMessageW(target, kDrainMessage, 0, 0);
          }
      }),
      impl_(std::make_unique<Impl>(*this)) {}

Win32WindowPort::~Win32WindowPort() {
    // DestroyWindow works only on the thread that owns the window, so on any other thread the
    // window is not destroyed, only forgotten.
    if (HWND target = impl_->window.load(); target != nullptr && onGuiThread()) {
        impl_->destroying = true;
        DestroyWindow(target);
    }
    impl_->window.store(nullptr);
}

bool Win32WindowPort::create(std::string_view title, int x, int y, int w, int h,
                             WindowEvents& events) {
    // A port makes one window; a second create() fails and leaves the failure text unchanged.
    if (impl_->window.load() != nullptr) {
        return false;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &Impl::windowProc;
    windowClass.hInstance = instance;
    // The program carries icon 100 and string 101; a test program has neither.
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    if (windowClass.hIcon == nullptr) {
        windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    }
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const std::wstring className = lf_className(instance);
    windowClass.lpszClassName = className.c_str();
    // A class that already exists is accepted, so registering again in the same process does not
    // fail.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        impl_->createFailure = fmt::format("RegisterClassExW failed, error {}", GetLastError());
        return false;
    }
    std::wstring wideTitle;
    try {
        // A title that does not convert fails create(), with the converter's message as the
        // reason.
        wideTitle = platform::detail::wideFromUtf8(title);
    } catch (const std::exception& e) {
        impl_->createFailure = e.what();
        return false;
    }
    impl_->createFailure.clear();
    // Attached before CreateWindowExW because WM_CREATE, and onCreate with it, runs inside that
    // call.
    impl_->events = &events;
    HWND made = CreateWindowExW(0, className.c_str(), wideTitle.c_str(),
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, x, y, w, h, nullptr,
                                nullptr, instance, impl_.get());
    if (made == nullptr) {
        // WM_NCCREATE may already have stored a handle, so the window is reset along with the
        // events.
        impl_->createFailure = fmt::format("CreateWindowExW failed, error {}", GetLastError());
        impl_->events = nullptr;
        impl_->window.store(nullptr);
        return false;
    }
    // A box shown while the window exists must stay above it, also when it is kept on top.
    platform::setErrorBoxOwner(made);
    return true;
}

std::string Win32WindowPort::createFailure() const {
    return impl_->createFailure;
}

void Win32WindowPort::addControl(const ControlSpec& spec) {
    HWND parent = impl_->window.load();
    // Ignored before create() and for an id already in use, so the first spec for an id wins.
    if (parent == nullptr || impl_->find(spec.id) != nullptr) {
        return;
    }
    const wchar_t* windowClass = L"button";
    DWORD style = WS_CHILD | WS_VISIBLE;
    switch (spec.kind) {
    case Kind::CheckBox:
        // Not an automatic check box: the mark follows the window logic only.
        style |= BS_CHECKBOX;
        break;
    case Kind::Button:
        style |= BS_DEFPUSHBUTTON;
        break;
    case Kind::Edit:
        windowClass = L"Edit";
        style |= WS_BORDER;
        break;
    }
    std::wstring label;
    try {
        label = platform::detail::wideFromUtf8(spec.label);
    } catch (const std::exception& e) {
        // A label that does not convert is logged, and the control is made with an empty label.
        gf_log(e.what());
    }
    // For a child window, the menu argument carries its control id, which WM_COMMAND and
    // GetDlgCtrlID report back.
    HWND control = CreateWindowExW(0, windowClass, label.c_str(), style, spec.x, spec.y, spec.w,
                                   spec.h, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(spec.id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr) {
        gf_logLine(fmt::format("control {} could not be created, error {}", spec.id, GetLastError()));
        return;
    }
    // Entered into the map before the subclass and the initial check mark, because editProc and
    // applyChecked both look the control up by id.
    Control& entry = impl_->controls[spec.id] = Control{spec.kind, control, nullptr};
    if (spec.kind == Kind::Edit) {
        SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
        // SetWindowLongPtrW returns the old procedure, and editProc passes every message it does
        // not handle to it.
        entry.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Impl::editProc)));
    }
    if (spec.kind == Kind::CheckBox) {
        applyChecked(spec.id, spec.checked);
    }
    EnableWindow(control, spec.enabled ? TRUE : FALSE);
}

void Win32WindowPort::show() {
    HWND target = impl_->window.load();
    if (target == nullptr) {
        return;
    }
    // Placed before ShowWindow so the window first appears at its final position.
    impl_->placeOnMonitor();
    ShowWindow(target, SW_SHOW);
    // UpdateWindow paints at once rather than waiting for the message loop.
    UpdateWindow(target);
    // A topmost state already set on the port is applied once the window is shown.
    if (topmost()) {
        applyTopmost(true);
    }
}

int Win32WindowPort::run() {
    HWND target = impl_->window.load();
    if (target == nullptr) {
        return 0;
    }
    // The timer keeps draining while the loop runs. The first drain picks up anything queued
    // before the window existed, such as posts made before create().
    SetTimer(target, kDrainTimer, kDrainIntervalMs, nullptr);
    impl_->drain();
    MSG message{};
    int code = 0;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT, whose wParam is the code given to PostQuitMessage or
        // quit(). It returns -1 on failure, which ends the loop with code 0.
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            gf_logLine(fmt::format("GetMessageW failed, error {}", GetLastError()));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (impl_->window.load() != nullptr) {
        KillTimer(target, kDrainTimer);
    }
    return code;
}

void Win32WindowPort::quit(int code) {
    // WM_QUIT ends the loop of the thread whose queue holds it: the GUI thread's.
    if (onGuiThread()) {
        PostQuitMessage(code);
    } else {
        // PostThreadMessageW puts WM_QUIT straight into the GUI thread's queue, where GetMessageW
        // in run() receives it.
        PostThreadMessageW(impl_->guiThreadId, WM_QUIT, static_cast<WPARAM>(code), 0);
    }
}

Rect Win32WindowPort::windowRect() const {
    RECT r{};
    HWND target = impl_->window.load();
    // Any other thread, a missing window or a failed query all give the rectangle {0,0,0,0}.
    if (target == nullptr || !onGuiThread() || !GetWindowRect(target, &r)) {
        return Rect{0, 0, 0, 0};
    }
    return Rect{r.left, r.top, r.right, r.bottom};
}

std::string Win32WindowPort::text(std::uint16_t id) const {
    // The controls belong to the GUI thread; no other thread looks them up.
    const Control* c = onGuiThread() ? impl_->find(id) : nullptr;
    if (c == nullptr || c->kind == Kind::CheckBox) {
        return {};
    }
    const int length = GetWindowTextLengthW(c->window);
    if (length <= 0) {
        return {};
    }
    // One extra slot holds the terminator that GetWindowTextW writes. The result is then cut to
    // the count actually copied, or to empty when the call returns 0.
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(c->window, wide.data(), length + 1);
    wide.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    try {
        return platform::detail::utf8FromWide(wide);
    } catch (const std::exception& e) {
        gf_log(e.what());
        return {};
    }
}

bool Win32WindowPort::checked(std::uint16_t id) const {
    const Control* c = onGuiThread() ? impl_->find(id) : nullptr;
    if (c == nullptr || c->kind != Kind::CheckBox) {
        return false;
    }
    return SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool Win32WindowPort::enabled(std::uint16_t id) const {
    const Control* c = onGuiThread() ? impl_->find(id) : nullptr;
    return c != nullptr && IsWindowEnabled(c->window) != FALSE;
}

Rect Win32WindowPort::controlRect(std::uint16_t id) const {
    const Control* c = onGuiThread() ? impl_->find(id) : nullptr;
    RECT r{};
    if (c == nullptr || !GetWindowRect(c->window, &r)) {
        return Rect{0, 0, 0, 0};
    }
    // GetWindowRect gives screen coordinates; mapping both corners, read as two POINTs, into the
    // parent turns them into client coordinates.
    MapWindowPoints(nullptr, impl_->window.load(), reinterpret_cast<POINT*>(&r), 2);
    return Rect{r.left, r.top, r.right, r.bottom};
}

void Win32WindowPort::applyText(std::uint16_t id, const std::string& utf8) {
    // An unknown id is ignored here and in the other apply methods.
    const Control* c = impl_->find(id);
    if (c == nullptr || c->kind == Kind::CheckBox) {
        // A check box shows no text.
        return;
    }
    try {
        SetWindowTextW(c->window, platform::detail::wideFromUtf8(utf8).c_str());
    } catch (const std::exception& e) {
        // The control keeps the text it has.
        gf_log(e.what());
    }
}

void Win32WindowPort::applyChecked(std::uint16_t id, bool value) {
    const Control* c = impl_->find(id);
    if (c != nullptr && c->kind == Kind::CheckBox) {
        SendMessageW(c->window, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void Win32WindowPort::applyEnabled(std::uint16_t id, bool value) {
    if (const Control* c = impl_->find(id); c != nullptr) {
        EnableWindow(c->window, value ? TRUE : FALSE);
    }
}

void Win32WindowPort::applyRegion(Rect r) {
    // Empty or inverted rectangles are skipped; for example, {10,10,10,40} has no width.
    if (HWND target = window(); target != nullptr && r.x2 > r.x1 && r.y2 > r.y1) {
        // Every paint fills what it draws over: no erase first, so nothing flickers.
        const RECT rect{r.x1, r.y1, r.x2, r.y2};
        InvalidateRect(target, &rect, FALSE);
    }
}

void Win32WindowPort::applyTopmost(bool value) {
    if (HWND target = window(); target != nullptr) {
        // Only the topmost band changes; position, size and activation stay as they are.
        SetWindowPos(target, value ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void Win32WindowPort::post(AppMessage message) {
    // WM_APP+1 and WM_APP+2 go to the window as they are; before it exists they wait in the
    // queue for the loop's first drain.
    const UINT code =
        message == AppMessage::StartWorker ? kStartWorkerMessage : kEndProgramMessage;
    // If the window does not exist yet or the post fails, the message waits in the queue instead
    // and is delivered by a later drain.
    if (HWND target = impl_->window.load();
        target == nullptr || PostMessageW(target, code, 0, 0) == FALSE) {
        queue().post(message);
    }
}

bool Win32WindowPort::takePosted(AppMessage message, std::chrono::milliseconds bound) {
    HWND target = impl_->window.load();
    if (target == nullptr || !onGuiThread()) {
        return false;
    }
    const UINT code =
        message == AppMessage::StartWorker ? kStartWorkerMessage : kEndProgramMessage;
    // Elapsed time is counted in milliseconds from this call.
    const ULONGLONG start = GetTickCount64();
    const auto limit = static_cast<ULONGLONG>(bound.count());
    for (;;) {
        // Peeking also answers messages other threads send to this one meanwhile.
        MSG found{};
        if (PeekMessageW(&found, target, code, code, PM_REMOVE)) {
            return true;
        }
        const ULONGLONG waited = GetTickCount64() - start;
        if (waited >= limit) {
            return false;
        }
        // Wakes on what arrives after the peek; the slice covers a wake that comes between.
        const ULONGLONG left = limit - waited;
        // Each wait lasts at most 50 ms. With a bound of 120 ms and nothing arriving, the waits
        // are about 50, 50 and 20 ms before it returns false; a bound of 0 peeks once and returns.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left < 50 ? left : 50),
                                  QS_POSTMESSAGE | QS_SENDMESSAGE);
    }
}

void Win32WindowPort::setEndBlockReason(std::string_view reason) {
    HWND target = impl_->window.load();
    // Only the GUI thread sets or clears the window's block reason.
    if (target == nullptr || !onGuiThread()) {
        return;
    }
    if (reason.empty()) {
        ShutdownBlockReasonDestroy(target);
        return;
    }
    try {
        if (!ShutdownBlockReasonCreate(target, platform::detail::wideFromUtf8(reason).c_str())) {
            gf_logLine(fmt::format("ShutdownBlockReasonCreate failed, error {}", GetLastError()));
        }
    } catch (const std::exception& e) {
        gf_log(e.what());
    }
}

// An empty function is ignored, and the fd argument is not used.
void Win32WindowPort::addWakeSource(int, std::function<void()> check) {
    if (check) {
        impl_->wakeSources.push_back(std::move(check));
    }
}

// Calls the handler directly instead of going through WM_CLOSE, and is guarded the same way.
void Win32WindowPort::requestClose() {
    if (impl_->events != nullptr) {
        lf_dispatch([&] { impl_->events->onCloseRequested(); });
    }
}

// An atomic load, so the queue's wake may call it from any thread.
HWND__* Win32WindowPort::window() const {
    return impl_->window.load();
}

} // namespace ui
