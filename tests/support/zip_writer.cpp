/*
 * Builds zip archives from memory. add and stored record entries and a flag, and each returns the
 * writer so calls can be chained. write turns the entries into a file through libzip, in the order
 * they were added; a name ending in a slash becomes a directory entry. bytes writes into a
 * temporary folder and returns the file's contents.
 */
#include "support/zip_writer.h"

#include "platform/utf8_path.h"

#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <zip.h>

#include <fstream>
#include <stdexcept>

namespace ksb::test {

ZipWriter& ZipWriter::add(std::string name, std::string bytes) {
    entries_.emplace_back(std::move(name), std::move(bytes));
    return *this;
}

ZipWriter& ZipWriter::stored(bool on) {
    stored_ = on;
    return *this;
}

void ZipWriter::write(const std::filesystem::path& path) const {
    if (entries_.empty()) {
        // libzip writes no file for an empty archive; the end record alone is one.
        std::ofstream(path, std::ios::binary).write("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
        return;
    }
    int error = 0;
    // libzip takes UTF-8 names on Windows too.
    const std::string name = platform::utf8FromPath(path);
    // ZIP_TRUNCATE replaces any file already at the path rather than adding to it; error receives
    // libzip's code when the open fails.
    zip_t* archive = zip_open(name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("zip_open failed for " + path.string());
    }
    // Discards the archive before throwing, so a failure part way leaves no written archive
    // behind. Every call comes after the successful open above.
    const auto fail = [archive](const std::string& what) {
        const std::string text = what + ": " + zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error(text);
    };
    for (const auto& [name, bytes] : entries_) {
        if (!name.empty() && name.back() == '/') {
            if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_RAW) < 0) {
                fail("zip_dir_add " + name);
            }
            continue;
        }
        // The bytes live in entries_ until zip_close below has read them.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (source == nullptr) {
            fail("zip_source_buffer " + name);
        }
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            // The source is freed here only because zip_file_add failed; on success the archive
            // owns it and zip_close consumes it.
            zip_source_free(source);
            fail("zip_file_add " + name);
        }
        // With stored on, each file entry is kept uncompressed. Directory entries never reach this
        // line.
        if (stored_) {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    if (zip_close(archive) != 0) {
        fail("zip_close " + path.string());
    }
}

std::string ZipWriter::bytes() const {
    // The folder is declared first, so it outlives both the write and the read of the file inside
    // it.
    const TempFolder folder;
    const std::filesystem::path path = folder / "archive.zip";
    write(path);
    return readBytes(path);
}

} // namespace ksb::test
