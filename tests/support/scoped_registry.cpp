/*
 * Points KSBY_REGISTRY at the given store file while the object lives, and writes the writer's
 * text into that file.
 */
#include "support/scoped_registry.h"

#include "support/scoped_env.h"

namespace ksb::test {

struct ScopedRegistry::State {
    explicit State(std::filesystem::path file) : store(std::move(file)) {}
    std::filesystem::path store;
    // Declared after store, so store is set before this reads it.
    ScopedEnv registry{"KSBY_REGISTRY", store.string()};
};

ScopedRegistry::ScopedRegistry(std::filesystem::path store)
    : state_(std::make_unique<State>(std::move(store))) {}

ScopedRegistry::~ScopedRegistry() = default;

void ScopedRegistry::write(const RegistryStoreWriter& store) {
    store.writeTo(state_->store);
}

} // namespace ksb::test
