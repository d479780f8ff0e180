/*
 * Reports a start that cannot go on. It builds the text, with a paragraph of advice when the
 * program's folder cannot be written, tests writability by making a file, and shows the text on
 * stderr and in an error box.
 */
#include "app/start_failure.h"

#include "core/program_info.h"
#include "platform/error_box.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

std::string gf_startFailureText(std::string_view error, const fs::path& folder,
                                bool folderWritable) {
    if (folderWritable) {
        return std::string(error);
    }
    return fmt::format("{}\n\n{} cannot write in its folder {}. Unpack the program into a folder "
                       "of your own (for example in Documents) and start it from there.",
                       error, kProgramName, platform::utf8FromPath(folder));
}

bool gf_folderWritable(const fs::path& folder) {
    // An existing probe file is truncated, and the probe is removed whatever the outcome; a failed
    // removal is ignored and does not change the answer.
    const fs::path probe = folder / "KSBY_P3D write test.tmp";
    bool made = false;
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        made = out.is_open();
    }
    std::error_code ec;
    fs::remove(probe, ec);
    return made;
}

void gf_showStartFailure(std::string_view text) noexcept {
    try {
        // fmt::print can throw; catching here keeps the function noexcept and still lets the box
        // appear.
        fmt::print(stderr, "{}\n", text);
    } catch (...) {
        // The box may still say it.
    }
    platform::showErrorBox(kProgramName, text);
}
