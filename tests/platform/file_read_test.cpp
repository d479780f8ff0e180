#include "platform/file_read.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Every byte value, and more than one read's worth of them.
std::string lf_longBytes() {
    std::string bytes;
    for (int i = 0; i < 200'000; ++i) {
        bytes += static_cast<char>(i % 256);
    }
    return bytes;
}

TEST(FileReadTest, ReadsTheWholeFileOrSaysWhyNot) {
    ksb::test::TempFolder folder;
    ksb::test::writeBytes(folder / "short.txt", std::string("a\r\nb\0c", 6));
    ksb::test::writeBytes(folder / "long.bin", lf_longBytes());
    ksb::test::writeBytes(folder / "empty.txt", "");
    std::filesystem::create_directory(folder / "folder");
    struct Case {
        const char* name;
        const char* file;
        bool read;
        std::string bytes;
    };
    const Case cases[] = {
        {"a short file", "short.txt", true, std::string("a\r\nb\0c", 6)},
        {"a file longer than one read", "long.bin", true, lf_longBytes()},
        {"an empty file", "empty.txt", true, ""},
        {"a missing file", "missing.txt", false, ""},
        // Linux opens a folder and fails to read it; Windows refuses to open it.
        {"a folder", "folder", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "left over";
        std::error_code error = std::make_error_code(std::errc::interrupted);
        EXPECT_EQ(platform::readWholeFile(folder / c.file, bytes, error), c.read);
        EXPECT_EQ(static_cast<bool>(error), !c.read) << error.message();
        EXPECT_EQ(bytes, c.bytes);

        // Into a kept buffer, longer than the file or not: only its first length bytes count,
        // and it never shrinks.
        for (const std::size_t kept : {std::size_t{0}, std::size_t{300'000}}) {
            std::vector<std::uint8_t> buffer(kept, 0xAB);
            std::size_t length = 7;
            error = std::make_error_code(std::errc::interrupted);
            EXPECT_EQ(platform::readWholeFileInto(folder / c.file, buffer, length, error), c.read);
            EXPECT_EQ(static_cast<bool>(error), !c.read) << error.message();
            ASSERT_LE(length, buffer.size());
            EXPECT_GE(buffer.size(), kept);
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(length)),
                      c.bytes);
        }
    }
}

} // namespace
