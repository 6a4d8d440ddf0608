/*
 * Gives a descriptor a single owner and wraps read, write and send so that an interrupting signal
 * leads to a retry. Both functions that read to the end loop over read_some until it gives 0, and
 * both writers share write_every_byte, differing only in the call they hand it.
 */
#include "common/fd_io.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace plinthwick {

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

// The caller must close the result; the destructor will no longer do so.
int Fd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::expected<std::size_t, int> read_some(int fd, std::span<char> buffer) {
    while (true) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::unexpected(errno);
    }
}

namespace {

template <typename WriteOnce>
std::expected<void, int> write_every_byte(std::string_view bytes, WriteOnce write_once) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write_once(bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno);
        // A call may take only part: if 4 of 10 bytes go out, the next starts at byte 4 with 6
        // left. On an error the bytes already written are not reported.
        written += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

std::expected<void, int> write_all(int fd, std::string_view bytes) {
    return write_every_byte(bytes, [fd](const char* data, std::size_t size) { return ::write(fd, data, size); });
}

std::expected<void, int> send_all(int fd, std::string_view bytes) {
    return write_every_byte(bytes,
                            [fd](const char* data, std::size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL); });
}

std::string read_to_end(int fd) {
    std::string bytes;
    char buffer[8192];
    while (true) {
        auto got = read_some(fd, buffer);
        if (!got || *got == 0) return bytes;
        bytes.append(buffer, *got);
    }
}

std::expected<std::string, int> read_whole_file(const char* path) {
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and Fd closes it on each
    // return below.
    Fd file{::open(path, O_RDONLY | O_CLOEXEC)};
    if (!file.valid()) return std::unexpected(errno);
    std::string bytes;
    char buffer[8192];
    while (true) {
        auto got = read_some(file.get(), buffer);
        // Unlike read_to_end, an error discards what was read so far.
        if (!got) return std::unexpected(got.error());
        if (*got == 0) return bytes;
        bytes.append(buffer, *got);
    }
}

}  // namespace plinthwick
