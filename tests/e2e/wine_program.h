#pragma once
// The Windows program under Wine in place of the Linux one: a Wine prefix of the run's own, the
// registry store imported into Wine's registry (as a user would with `reg import`), drive S:
// mapped to the scene's drive, and the folders' variables as Windows paths.
#include "support/e2e/process.h"
#include "support/e2e/work_folder.h"
#include "support/simstub/object_records.h"

#include <chrono>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ksb::e2e {

// The Windows program: $KSBY_WINDOWS_BIN/ksby_p3d.exe (ctest sets it for the wine rows).
std::filesystem::path gf_windowsProgram();
// Makes the prefix (once per prefix), imports the registry store and maps drive S:, then turns
// the Linux program's spawn spec into the Wine one. Throws std::runtime_error naming the step.
// With a user name, every Wine step runs as that Windows user (USER, and a UTF-8 locale, which
// Wine needs for non-ASCII Unix paths), and the program keeps its profile's own application
// data folder (no KSBY_APPDATA).
SpawnSpec gf_wineSpawnSpec(SpawnSpec native, const WorkFolder& folder,
                           const std::filesystem::path& prefix, const std::string& user = {});
// Makes the prefix for the user (see above) on the display unless it exists; throws as
// gf_wineSpawnSpec.
void gf_makeWinePrefix(const std::filesystem::path& prefix, const WorkFolder& folder,
                       const std::string& user, const std::string& display);
// The user's "C:\users\<user>\AppData\Roaming" in the prefix.
std::filesystem::path gf_wineRoamingFolder(const std::filesystem::path& prefix,
                                           const std::string& user);
// The Linux file a Windows program of the prefix names by an ANSI path text (code page 1252,
// read here as its Latin-1 part): the drive through the prefix's dosdevices links.
std::filesystem::path gf_linuxPathOfAnsi(const std::filesystem::path& prefix,
                                         const std::string& ansiText);
// The Windows simulator stand-in ($KSBY_WINDOWS_BIN/simstub.exe) in a run's prefix, serving
// the named pipe there: its stdin commands go through a FIFO, its lines into <T>/simstub.txt.
class WineSimStub {
public:
    // The prefix exists (the program made it). Throws std::runtime_error naming the step.
    WineSimStub(const std::filesystem::path& prefix, const WorkFolder& folder,
                const Environment& programEnvironment, const std::vector<std::string>& args);
    // "exit", then its end within 10 s, else it is killed.
    ~WineSimStub();
    WineSimStub(const WineSimStub&) = delete;
    WineSimStub& operator=(const WineSimStub&) = delete;

    void command(const std::string& line);
    // Its output lines holding text.
    std::size_t count(const std::string& text) const;
    // Its connections and AI objects: its answer to "connections" and "objects". Throws
    // std::runtime_error when no answer comes within the bound or a line cannot be read.
    simstub::ObjectRecords objectRecords(std::chrono::steady_clock::duration bound);
    // Draws its traffic picture into the (Linux) file.
    void picture(const std::filesystem::path& file);
    pid_t pid() const { return process_->pid(); }
    const std::filesystem::path& output() const { return output_; }

private:
    std::filesystem::path output_;
    int fifo_ = -1;
    std::unique_ptr<Process> process_;
};

// Windows logs off: `wineboot --end-session` in the prefix sends WM_QUERYENDSESSION and
// WM_ENDSESSION to the windows of the prefix's programs and returns once they answered (within
// a minute). Wine takes HOME and DISPLAY from the program's environment. Throws
// std::runtime_error naming the step when wineboot fails; its output goes to log.
void gf_wineEndSession(const std::filesystem::path& prefix, const Environment& programEnvironment,
                       const std::filesystem::path& log);

// Ends the prefix's wineserver (and with it any process left in the prefix).
void gf_endWinePrefix(const std::filesystem::path& prefix);

} // namespace ksb::e2e
