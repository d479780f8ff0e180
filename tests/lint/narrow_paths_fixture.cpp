// The path lint's fixture: each line marked "reported" must be reported, nothing else.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

fs::path pathFromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

bool takesPath(const fs::path& path) {
    return path.empty();
}

void sites(const std::string& text, std::string_view view, const char* name, fs::path path) {
    const fs::path made(text);           // reported
    const fs::path joined = path / view; // reported
    takesPath(name);                     // reported
    path /= text;                        // reported
    path += view;                        // reported
    path.replace_filename(text);         // reported
    std::ifstream in(text);              // reported
    std::ofstream out;
    out.open(name);                           // reported
    std::FILE* file = std::fopen(name, "rb"); // reported
    pugi::xml_document doc;
    doc.load_file(text.c_str()); // reported
    // Not reported: literals, wide or UTF-8 texts, paths, and a marked exemption.
    const fs::path literal = path / "parameters.xml";
    path += ".bak";
    takesPath(pathFromUtf8(text));
    takesPath(fs::path(std::u8string(u8"J\u00fcrgen")));
    takesPath(fs::path(std::wstring(L"J\u00fcrgen")));
    std::ifstream byPath(path);
    const fs::path exempt(name); // path-lint: narrow (the fixture's exemption)
    (void)made, (void)joined, (void)file, (void)literal, (void)exempt;
}
