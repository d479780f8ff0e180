/*
 * Turns exit reasons into text and passes exit requests to the installed handler, or to a built-in
 * one that only logs the request.
 */
#include "core/exit_request.h"

#include "core/globals.h"
#include "core/log.h"

#include <array>
#include <fmt/format.h>

namespace {

// Indexed by the integer value of ExitReason, so the order must follow the enum.
constexpr std::array<std::string_view, 8> kReasonTexts = {
    "NOT_YET_SET",  "SIM WAS CLOSED", "RESTART",      "RESTART_IPP",         "USER CLOSED SIM",
    "SYSTEM ERROR", "DISPLAY LOST",   "WINDOWS SESSION ENDS"};

class LogOnlyExitHandler final : public ksb::ExitHandler {
public:
    void requestExit(ExitReason reason, int seconds) override {
        gf_logLine(fmt::format("exit requested: {} ({} s), no exit procedure yet",
                               gf_exitReasonText(reason), seconds));
    }
};

} // namespace

std::string_view gf_exitReasonText(ExitReason reason) {
    const auto index = static_cast<int>(reason);
    // Any value outside the eight texts gives "?".
    if (index < 0 || index >= static_cast<int>(kReasonTexts.size())) {
        return "?";
    }
    return kReasonTexts[static_cast<std::size_t>(index)];
}

void gf_setExitHandler(ksb::ExitHandler* handler) {
    // Release here pairs with the acquire in gf_requestExit, so a requesting thread sees the
    // handler fully set up.
    installedExitHandler.store(handler, std::memory_order_release);
}

void gf_requestExit(ExitReason reason, int seconds) {
    // Built on the first request and used whenever no handler is installed.
    static LogOnlyExitHandler defaultHandler;
    ksb::ExitHandler* installed = installedExitHandler.load(std::memory_order_acquire);
    (installed != nullptr ? *installed : defaultHandler).requestExit(reason, seconds);
}
