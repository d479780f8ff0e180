#pragma once
// Holds a finer system timer resolution while it lives, so that short sleeps keep their length.
// Windows needs it; Linux sleeps precisely already, so there the scope does nothing.

namespace platform {

class TimerResolutionScope {
public:
    explicit TimerResolutionScope(int milliseconds) noexcept;
    ~TimerResolutionScope();
    TimerResolutionScope(const TimerResolutionScope&) = delete;
    TimerResolutionScope& operator=(const TimerResolutionScope&) = delete;

    // The resolution raised and held; 0 when nothing was changed.
    int held() const noexcept { return held_; }

private:
    int held_ = 0;
};

} // namespace platform
