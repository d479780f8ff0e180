#pragma once
// The steps of the component updates, for the tests; the public operations are in updates.h.
#include "core/version_triple.h"
#include "updates/zip_archive.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// An entry larger than this is never extracted.
inline constexpr std::uint64_t kMaxArchiveEntryBytes = 64u * 1024u * 1024u;

// The entry's path below "airports" when the name is safe to write there: '/'-separated
// components, none empty, "." or "..", no '\', ':' or NUL, the first one "archive".
std::optional<std::filesystem::path> lf_archiveEntryTarget(std::string_view name);
// Whether the archive is to be fetched: a newer server version, the server rolled back to 1.0.0
// or 0.1.0, or a missing archive folder.
bool lf_archiveWanted(const VersionTriple& server, const VersionTriple& local, bool foldersMissing);

// Copies the downloaded file's bytes over target through a temporary beside it; false (target
// untouched) when that failed.
bool lf_installFile(const std::filesystem::path& downloaded, const std::filesystem::path& target);

bool lf_downloadArchiveZip();
enum class EntryOutcome {
    skipped, // a folder or not an airport file: not counted, not a failure
    written,
    failed, // unsafe, too large or not written
};
// One archive entry below airports; counter counts the written ones.
EntryOutcome lf_extractArchive(const ksb::ZipArchive& archive, const ksb::ZipEntry& entry,
                               const std::filesystem::path& zipPath, int& counter);
// Where an extraction writes: the airports folder below the working folder, and the folder an
// entry's file went to last (made then, so the next file there needs no look).
struct ExtractionFolders {
    std::filesystem::path airports;
    std::filesystem::path lastParent;
};
// The same with the entry's content given (read as the entry's extraction reads it); only
// entries for which lf_archiveEntryIsRead holds are read.
EntryOutcome lf_extractArchive(const ksb::ZipEntry& entry, ksb::ZipRead read,
                               const std::filesystem::path& zipPath, int& counter,
                               ExtractionFolders& folders);
// Whether extracting the entry reads its content.
bool lf_archiveEntryIsRead(const ksb::ZipEntry& entry);
// Every entry in archive order through lf_extractArchive, the entries after it read (inflated)
// ahead meanwhile on a thread of its own; false when some entry failed. A failure that ends the
// extraction (a folder that cannot be made) is passed on once the reader has stopped.
bool lf_extractArchiveEntries(const ksb::ZipArchive& archive, const std::filesystem::path& zipPath,
                              int& counter);
void lf_downloadDocs(std::string_view extension);

// True when an installer was written to install_new_version.exe.
bool lf_downloadProgramInstaller(const VersionTriple& version);
// Replaces install_new_version.exe with the entry; false (and no file) when that failed.
bool lf_extractZipEntryToFile(const ksb::ZipArchive& archive, const ksb::ZipEntry& entry,
                              const std::filesystem::path& zipPath);

struct ItemVersions {
    VersionTriple server; // 0.0.0: unreadable, never newer
    VersionTriple local;
};
// "New version{} for: {}" over the items that are newer; empty when none is.
std::string lf_newVersionsText(const ItemVersions& program, const ItemVersions& dbase,
                               const ItemVersions& archive, const ItemVersions& aig);
