/*
 * Reads a whole file on Linux. A regular file's fstat size sets the first read, and later reads
 * take 64 KiB until read returns 0; the caller's buffer grows but never shrinks. Descriptor closes
 * the file on every return path. Both buffer types are instantiated here for the header's extern
 * declarations.
 */
#include "platform/file_read_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::detail {

namespace {

constexpr std::size_t kChunk = 65536;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // A failed open leaves -1, which is not closed.
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // Copying is deleted so that one descriptor is never closed twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

// One read for the whole of a regular file.
template <class Buffer>
bool readAll(const std::filesystem::path& path, Buffer& buffer, std::size_t& length,
             std::error_code& error) {
    length = 0;
    error.clear();
    // O_CLOEXEC keeps the descriptor out of programs started while it is open.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    struct stat status {};
    const bool regular = ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode);
    // Asking for the size plus one lets one read both fetch the file and show its end: a 1000-byte
    // file asks for 1001, gets 1000, and stops with no second read.
    std::size_t want = regular ? static_cast<std::size_t>(status.st_size) + 1 : kChunk;
    for (;;) {
        if (buffer.size() < length + want) {
            buffer.resize(length + want);
        }
        const ssize_t got = ::read(file.get(), buffer.data() + length, want);
        if (got < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR) {
                continue;
            }
            error.assign(errno, std::generic_category());
            // length is reset to 0 on error, but the buffer keeps whatever was read into it.
            length = 0;
            return false;
        }
        length += static_cast<std::size_t>(got);
        // A regular file that gave all it had when asked for more is at its end.
        if (got == 0 || (regular && static_cast<std::size_t>(got) < want &&
                         length >= static_cast<std::size_t>(status.st_size))) {
            return true;
        }
        // After the first read, each further read asks for kChunk, so a file that grew since fstat
        // is read on until read returns 0.
        want = kChunk;
    }
}

template bool readAll(const std::filesystem::path&, std::string&, std::size_t&,
                      std::error_code&);
template bool readAll(const std::filesystem::path&, std::vector<std::uint8_t>&, std::size_t&,
                      std::error_code&);

} // namespace platform::detail
