#pragma once

// File-descriptor ownership and the read and write loops every subsystem
// needs: each retries after a signal and reports the system's errno, so no
// caller writes its own EINTR loop.
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace plinthwick {

// An owned file descriptor, closed on destruction.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

// One read into `buffer`: the number of bytes read (0 at the end of the
// stream), or errno.
std::expected<std::size_t, int> read_some(int fd, std::span<char> buffer);

// Every byte of `bytes`, or the errno of the write that failed. A socket is
// written with MSG_NOSIGNAL, so a reader that went away is an EPIPE rather
// than a SIGPIPE.
std::expected<void, int> write_all(int fd, std::string_view bytes);
std::expected<void, int> send_all(int fd, std::string_view bytes);

// Reads until the end of the stream (or a read error, which ends it too).
std::string read_to_end(int fd);

// The whole of a file, or the errno of the open or of the read that failed.
// Made for the files of /proc, whose reads fail (ESRCH) once the process is
// gone: the stream library throws on such a read, whatever its exception mask.
std::expected<std::string, int> read_whole_file(const char* path);

}  // namespace plinthwick
