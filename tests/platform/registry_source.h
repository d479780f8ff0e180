#pragma once
// A registry a test fills and that is gone again at its end: on Linux a store file named by
// KSBY_REGISTRY; on Windows the system's registry, under
// HKEY_CURRENT_USER\Software\KSBY_P3D-tests\platform, removed with everything below it.
#include <memory>
#include <string>
#include <string_view>

namespace ksb::test {

class RegistrySource {
public:
    // The test keys' parent below HKEY_CURRENT_USER.
    static constexpr std::u16string_view kRoot = u"Software\\KSBY_P3D-tests\\platform";

    RegistrySource();
    ~RegistrySource();
    RegistrySource(const RegistrySource&) = delete;
    RegistrySource& operator=(const RegistrySource&) = delete;

    // A string value of the key below kRoot ("a\\b" for a deeper key), texts in UTF-8.
    void setString(std::string_view key, std::string_view name, std::string_view value);
    // Windows only: a number value, for a value that is no string.
    void setNumber(std::string_view key, std::string_view name, unsigned value);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ksb::test
