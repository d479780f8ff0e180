#pragma once
// The registry a test fills from a store text (RegistryStoreWriter), gone again at its end.
// Linux: the text store file, named by KSBY_REGISTRY. Windows: the system's registry, with
// HKEY_LOCAL_MACHINE (and, while the text names it, HKEY_CURRENT_USER) of this process
// redirected (RegOverridePredefKey) to a tree of its own below
// HKEY_CURRENT_USER\Software\KSBY_P3D-tests, so that test processes running side by side never
// see each other's keys.
#include "support/registry_store.h"

#include <filesystem>
#include <memory>

namespace ksb::test {

class ScopedRegistry {
public:
    // An empty registry; on Linux `store` is the file KSBY_REGISTRY names.
    explicit ScopedRegistry(std::filesystem::path store);
    ~ScopedRegistry();
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

    // Replaces the whole registry by the writer's keys and values.
    void write(const RegistryStoreWriter& store);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ksb::test
