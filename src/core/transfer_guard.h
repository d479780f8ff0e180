#pragma once
// A check every web transfer passes before it starts. The program installs none; the tests
// install one that keeps every transfer on this machine, so that a forgotten base address
// fails the test instead of calling the real service.
#include <string_view>

namespace ksb {

// True lets the transfer go; it may be called on any thread.
using TransferGuard = bool (*)(std::string_view url);
// nullptr removes it.
void gf_setTransferGuard(TransferGuard guard);
// True unless an installed guard refuses the URL.
bool gf_transferAllowed(std::string_view url);

} // namespace ksb
