#pragma once
// The checks the rows share, whichever program a row runs (the Linux one, or the Windows one
// under Wine): the lines of a start, one login's web requests and the close in the loop.
#include "e2e_run.h"

#include "support/e2e/scene.h"

#include <regex>
#include <string>
#include <vector>

namespace ksb::e2e {

inline const std::string kBanner = std::string(34, '*') + " parameters " + std::string(34, '*');
inline const std::regex
    kHeader(R"(^.+ \(utc\) KSBY_P3D version \d+\.\d+\.\d+ for Prepar3D v5/v6$)");
inline const std::string kConnected = std::string(scene::kSimLine) + " connected ";
inline const std::string kAuthenticated = "Authenticated at RT server \"rt-stand-in\"";
inline const std::string kDeauthLine = "Session closed RT server \"rt-stand-in\"";
inline const std::string kSimGone = "Flight Simulator no longer connected, KSBY_P3D will stop ...";

// Lines equal to line.
std::size_t gf_exact(const std::vector<std::string>& lines, const std::string& line);
// The first line from `from` holding text; lines.size() when none.
std::size_t gf_index(const std::vector<std::string>& lines, const std::string& text,
                     std::size_t from = 0);
// Header lines of runs.
std::size_t gf_headers(const std::vector<std::string>& lines);
std::string gf_field(const rtstub::RequestRecord& r, const std::string& name);
std::size_t gf_routeCount(const std::vector<rtstub::RequestRecord>& requests,
                          const std::string& route);
// From the start to the logged-in main loop: window, connection, login, both readers.
bool gf_toLoop(E2eRun& run, std::size_t run2 = 1);
// The lines of a normal start, each once, in the worker's order.
void gf_expectNormalStart(E2eRun& run);
// Requests of one login: auth first with the licence intact, one buffered traffic request
// before the first poll, every data request with the GUID.
void gf_expectOneSession(E2eRun& run, const std::string& guid);
// The close button in the logged-in loop, and what the exit leaves.
void gf_closeInLoop(E2eRun& run);

} // namespace ksb::e2e
