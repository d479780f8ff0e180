#pragma once
// What a start that cannot go on says: stderr and a message box, owned by the window where one
// exists (the program may have no console, and the window may be kept on top).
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
