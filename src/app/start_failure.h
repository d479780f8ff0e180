#pragma once
// What a start that cannot go on says, before any window exists: stderr and a message box.
#include <filesystem>
#include <string>
#include <string_view>

// The error's text; when the folder cannot be written, followed by a paragraph that says so and
// what to do.
std::string gf_startFailureText(std::string_view error, const std::filesystem::path& folder,
                                bool folderWritable);
// Whether a new file can be made in the folder (made and removed again at once).
bool gf_folderWritable(const std::filesystem::path& folder);
// The text on stderr and in a box titled "KSBY_P3D" (Windows).
void gf_showStartFailure(std::string_view text) noexcept;
