// The path lint's fixture: each line marked "reported" must be reported, nothing else.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

fs::path pathFromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

bool takesPath(const fs::path& path) {
    return path.empty();
}

struct MadeFromPath {
    explicit MadeFromPath(fs::path file) : file(std::move(file)) {}
    fs::path file;
};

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

// Conversions made inside a forwarding call, and a path made of a range of narrow characters.
void forwarded(const std::string& text, std::string_view view, const char* name) {
    const auto unique = std::make_unique<MadeFromPath>(text); // reported
    const auto shared = std::make_shared<fs::path>(view);     // reported
    const auto made = std::make_optional<fs::path>(name);     // reported
    std::vector<fs::path> paths;
    paths.emplace_back(text); // reported
    std::set<fs::path> set;
    set.emplace(view);                                  // reported
    std::optional<fs::path> maybe = text;               // reported
    maybe = view;                                       // reported
    maybe.emplace(name);                                // reported
    const fs::path range(text.begin(), text.end());     // reported
    const fs::path viewRange(view.begin(), view.end()); // reported
    // Not reported: paths, literals, and narrow texts that stay texts.
    const auto fromPath = std::make_unique<MadeFromPath>(pathFromUtf8(text));
    const auto fromLiteral = std::make_unique<MadeFromPath>("parameters.xml");
    paths.emplace_back(pathFromUtf8(view));
    paths.emplace_back("Log.txt");
    maybe = pathFromUtf8(text);
    const auto stillText = std::make_unique<std::string>(text);
    std::vector<std::string> texts;
    texts.emplace_back(view);
    const std::optional<std::string> maybeText = text;
    const std::u8string utf8(u8"J\u00fcrgen");
    const fs::path utf8Range(utf8.begin(), utf8.end());
    (void)unique, (void)shared, (void)made, (void)range, (void)viewRange, (void)fromPath;
    (void)fromLiteral, (void)stillText, (void)maybeText, (void)utf8Range;
}
