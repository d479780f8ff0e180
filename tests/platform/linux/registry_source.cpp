/*
 * Backs RegistrySource on Linux with an INI-style store file in a temporary folder, which
 * KSBY_REGISTRY names while the object lives. Each setString appends one section and rewrites the
 * whole file.
 */
#include "registry_source.h"

#include "support/file_bytes.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace ksb::test {

struct RegistrySource::State {
    TempFolder folder;
    // Declaration order matters: the folder is built before this path, and the path exists before
    // KSBY_REGISTRY is set.
    std::filesystem::path store = folder / "registry.ini";
    ScopedEnv registry{"KSBY_REGISTRY", store.string()};
    std::string text;
};

RegistrySource::RegistrySource() : state_(std::make_unique<State>()) {}

RegistrySource::~RegistrySource() = default;

void RegistrySource::setString(std::string_view key, std::string_view name,
                               std::string_view value) {
    // A repeated key is another section of the same key in the store.
    state_->text += "[HKEY_CURRENT_USER\\Software\\KSBY_P3D-tests\\platform\\" + std::string(key) +
                    "]\n" + std::string(name) + "=" + std::string(value) + "\n";
    writeBytes(state_->store, state_->text);
}

void RegistrySource::setNumber(std::string_view, std::string_view, unsigned) {
    ADD_FAILURE() << "the registry store holds strings only";
}

} // namespace ksb::test
