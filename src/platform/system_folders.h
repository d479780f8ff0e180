#pragma once
// The system's own place for a known folder, asked when no KSBY_* variable names it. Internal to
// the platform layer; each platform answers in its own file.
#include <filesystem>

namespace platform::detail {

enum class KnownFolder { appData, documents, publicDocuments, programData };

// Empty when the system cannot tell.
std::filesystem::path systemKnownFolder(KnownFolder folder);

} // namespace platform::detail
