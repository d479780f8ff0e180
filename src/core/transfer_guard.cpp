/*
 * Holds at most one guard in an atomic function pointer, so it can be swapped while transfers
 * check it; with none, every transfer is allowed.
 */
#include "core/transfer_guard.h"

#include <atomic>

namespace ksb {

namespace {
std::atomic<TransferGuard> transferGuard{nullptr};
} // namespace

void gf_setTransferGuard(TransferGuard guard) {
    transferGuard.store(guard);
}

bool gf_transferAllowed(std::string_view url) {
    const TransferGuard guard = transferGuard.load();
    return guard == nullptr || guard(url);
}

} // namespace ksb
