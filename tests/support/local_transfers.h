#pragma once
// Tests never reach the real web service or update server: every transfer and every program a
// test starts must stay on this machine.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ksb::test {

// An http or https URL (or base address) whose host is this machine: localhost, 127.x.x.x or
// [::1], without credentials.
bool isLoopbackUrl(std::string_view url);

// The transfer guard of every test program (test_main): a URL off this machine fails the
// running test, from any thread, and the transfer is refused.
bool keepTransfersLocal(std::string_view url);

// Throws std::runtime_error unless a program started with this environment finds the web
// service at a loopback KSBY_RT_API_BASE, and the update server, when KSBY_UPDATE_BASE is
// set, on this machine too (unset, it is a dead loopback port).
void requireLocalServices(const std::map<std::string, std::string>& environment);

// The messages of the test failures the call reports, from any thread; they do not fail the
// running test. How a test sees the guard above at work.
std::vector<std::string> failuresOf(const std::function<void()>& call);

} // namespace ksb::test
