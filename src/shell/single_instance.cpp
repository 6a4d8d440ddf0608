#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace plinthwick::shell {

namespace {

constexpr const char* lock_name = "plinthwick-office.lock";
constexpr const char* socket_name = "plinthwick-office.sock";
constexpr const char* restore_request = "restore\n";
constexpr const char* acknowledgement = "ok\n";

std::string system_error(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(system_error("Impossibile creare " + dir.string()));
    }
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) return std::unexpected(system_error("Impossibile leggere " + dir.string()));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        return std::unexpected("La cartella " + dir.string() + " non è privata dell'utente.");
    }
    return {};
}

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof(address.sun_path)) {
        return std::unexpected("Percorso del socket troppo lungo: " + path.string());
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    return address;
}

void set_timeouts(int fd, std::chrono::milliseconds timeout) {
    timeval tv{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

std::expected<int, std::string> listen_on(const std::filesystem::path& path) {
    auto address = socket_address(path);
    if (!address) return std::unexpected(address.error());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(system_error("socket"));
    // Holding the lock means any socket file left here is stale.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&*address), sizeof *address) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
        ::listen(fd, 16) != 0) {
        auto error = system_error("Impossibile ascoltare su " + path.string());
        ::close(fd);
        return std::unexpected(error);
    }
    return fd;
}

// The running instance may hold the lock a moment before its socket listens.
std::expected<void, std::string> hand_over(const std::filesystem::path& path) {
    auto address = socket_address(path);
    if (!address) return std::unexpected(address.error());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return std::unexpected(system_error("socket"));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&*address), sizeof *address) == 0) {
            set_timeouts(fd, std::chrono::seconds(5));
            char answer[8] = {};
            bool acknowledged = ::write(fd, restore_request, std::strlen(restore_request)) > 0 &&
                                ::read(fd, answer, sizeof answer - 1) > 0 && std::strcmp(answer, acknowledgement) == 0;
            ::close(fd);
            if (acknowledged) return {};
            return std::unexpected("L'istanza in esecuzione non ha risposto.");
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() > deadline) {
            return std::unexpected(system_error("Impossibile raggiungere l'istanza in esecuzione"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

std::expected<std::filesystem::path, std::string> SingleInstance::default_dir() {
    if (const char* forced = std::getenv("PLINTHWICK_INSTANCE_DIR"); forced && *forced) {
        return std::filesystem::path(forced);
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        return std::filesystem::path(runtime);
    }
    return std::filesystem::temp_directory_path() / ("plinthwick-office-" + std::to_string(::getuid()));
}

std::expected<SingleInstance, std::string> SingleInstance::acquire(const std::filesystem::path& dir) {
    if (auto made = ensure_private_dir(dir); !made) return std::unexpected(made.error());
    auto lock_path = dir / lock_name;
    auto socket_path = dir / socket_name;
    int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0) return std::unexpected(system_error("Impossibile aprire " + lock_path.string()));
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
        auto listening = listen_on(socket_path);
        if (!listening) {
            ::close(lock_fd);
            return std::unexpected(listening.error());
        }
        return SingleInstance(Role::Primary, lock_fd, *listening, socket_path);
    }
    ::close(lock_fd);
    if (errno != EWOULDBLOCK) return std::unexpected(system_error("flock"));
    if (auto handed = hand_over(socket_path); !handed) return std::unexpected(handed.error());
    return SingleInstance(Role::HandedOver, -1, -1, {});
}

SingleInstance::SingleInstance(Role role, int lock_fd, int listen_fd, std::filesystem::path socket_path)
    : role_(role), lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : role_(other.role_),
      lock_fd_(other.lock_fd_),
      listen_fd_(other.listen_fd_),
      socket_path_(std::move(other.socket_path_)) {
    other.lock_fd_ = -1;
    other.listen_fd_ = -1;
}

SingleInstance::~SingleInstance() {
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(socket_path_.c_str());
    }
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

void SingleInstance::serve_one(const std::function<void()>& on_restore) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred peer{};
    socklen_t length = sizeof peer;
    bool same_user = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
    set_timeouts(fd, std::chrono::milliseconds(500));
    char request[16] = {};
    if (same_user && ::read(fd, request, sizeof request - 1) > 0 && std::strcmp(request, restore_request) == 0) {
        on_restore();
        [[maybe_unused]] auto written = ::write(fd, acknowledgement, std::strlen(acknowledgement));
    }
    ::close(fd);
}

}  // namespace plinthwick::shell
