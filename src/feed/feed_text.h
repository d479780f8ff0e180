#pragma once
// Texts of the web service as the program may use them: a control byte in one could split a line
// of Log.txt, reach the simulator in a tail number or break a flight-plan file.
#include <string>

namespace ksb {

// Each byte below 0x20 and 0x7F becomes '?'; every other byte stays as it came.
inline std::string gf_feedText(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            c = '?';
        }
    }
    return text;
}

} // namespace ksb
