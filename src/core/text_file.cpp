/*
 * Reads and writes text files. Reading with gf_readExtTextFileToStringVector first picks an
 * encoding from at most the first two bytes, then reads the whole file and decodes it into lines,
 * while TextFile::readLines splits the raw bytes. Every write goes through
 * gf_replaceFileAtomically with kLineEnd after each line. Full reads use platform::readWholeFile,
 * and the stream opened here serves only the encoding check and its error code.
 */
#include "core/text_file.h"

#include "core/atomic_file.h"
#include "core/log.h"
#include "platform/file_read.h"
#include "platform/win32_error.h"

#include <cerrno>
#include <exception>
#include <fmt/format.h>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Opens the file for reading; on failure sets error to the Win32 code. Linux opens folders,
// Windows does not: a folder is refused as access denied.
// A stream, not a FILE: it opens a path of any characters on Windows too.
bool lf_openForReading(std::ifstream& file, const fs::path& path, std::uint32_t& error) {
    std::error_code ignored;
    // EISDIR is translated like any errno, so callers get one code for a folder on both systems.
    if (fs::is_directory(path, ignored)) {
        error = platform::win32ErrorFromErrno(EISDIR);
        return false;
    }
    // Cleared so that a stale errno from an earlier call is not reported if open sets none.
    errno = 0;
    file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        error = platform::win32ErrorFromErrno(errno);
        return false;
    }
    return true;
}

// The whole file; false when it cannot be opened or a read fails. Read with the platform's
// sharing, so that a save replacing the file meanwhile succeeds.
bool lf_readBytes(const fs::path& path, std::string& bytes) {
    std::error_code ignored;
    return platform::readWholeFile(path, bytes, ignored);
}

// The auto parameter lets the vector writer and the list writer share one body.
bool lf_writeLines(const auto& lines, const fs::path& path) {
    return gf_replaceFileAtomically(path, [&](std::ostream& out) {
        for (const std::string& line : lines) {
            out << line << kLineEnd;
        }
    });
}

} // namespace

CharacterEncoding lf_detectCharacterEncoding(const fs::path& path) {
    std::uint32_t error = 0;
    std::ifstream file;
    if (!lf_openForReading(file, path, error)) {
        gf_log(fmt::format("cannot open file {} for character encoding, err: {}", path.string(),
                           error));
        return CharacterEncoding::none_found;
    }
    // At most two bytes are read; a shorter file yields fewer, and gcount tells
    // lf_encodingFromMark how many it got.
    char mark[2];
    file.read(mark, sizeof mark);
    const auto got = static_cast<std::size_t>(file.gcount());
    return lf_encodingFromMark(std::string_view(mark, got));
}

bool lf_readWideTextFile(CharacterEncoding encoding, const fs::path& path,
                         std::vector<std::string>& lines) {
    if (encoding == CharacterEncoding::none_found) {
        return false;
    }
    std::string bytes;
    if (!lf_readBytes(path, bytes)) {
        return false;
    }
    // Decoding has no failure result, so once the bytes are read the call succeeds.
    lf_decodeTextBytes(encoding, bytes, lines);
    return true;
}

bool gf_readExtTextFileToStringVector(const fs::path& path, std::vector<std::string>& lines) {
    try {
        const CharacterEncoding encoding = lf_detectCharacterEncoding(path);
        // A file that cannot be opened yields none_found, and the call returns false before any
        // full read.
        if (encoding == CharacterEncoding::none_found) {
            return false;
        }
        return lf_readWideTextFile(encoding, path, lines);
    } catch (const std::exception& e) {
        gf_log(fmt::format("gf_readExtTextFileToStringVector {}", e.what()));
        return true;
    }
}

std::optional<std::vector<std::string>> TextFile::readLines(std::size_t expectedLines) {
    // Cleared first, so a failed read leaves lines_ empty instead of holding the previous file's
    // lines.
    lines_.clear();
    std::string bytes;
    if (!lf_readBytes(path_, bytes)) {
        return std::nullopt;
    }
    // expectedLines only presizes the vector; the file may have more or fewer lines.
    lines_.reserve(expectedLines);
    gf_appendByteLines(bytes, lines_);
    // A file with no lines counts as a failure, like an unreadable one.
    if (lines_.empty()) {
        return std::nullopt;
    }
    // Returns a copy; lines_ keeps its own.
    return lines_;
}

bool gf_writeTextFile(std::string_view text, const fs::path& path, bool lineEnd) {
    return gf_replaceFileAtomically(path, [&](std::ostream& out) {
        out << text;
        // With lineEnd false the text is written exactly as given.
        if (lineEnd) {
            out << kLineEnd;
        }
    });
}

bool gf_writeLinesToFile(const std::vector<std::string>& lines, const fs::path& path) {
    return lf_writeLines(lines, path);
}

bool gf_writeStringListToFile(const std::list<std::string>& lines, const fs::path& path) {
    return lf_writeLines(lines, path);
}

std::size_t gf_countFilesInFolder(const fs::path& folder) {
    // A missing folder counts 0; only regular files are counted, not subfolders or other entries.
    if (!fs::exists(folder)) {
        return 0;
    }
    std::size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            ++count;
        }
    }
    return count;
}
