/*
 * Keeps one running instance per directory and lets a later launch wake it. acquire() tries to
 * lock a file: the process that gets the lock becomes the primary and listens on a Unix socket
 * beside it, while any other sends a one-line restore request, with an optional link, and waits
 * for the acknowledgement. The primary answers through serve_one(), one connection per call. The
 * lock decides who may replace the socket file, so it is taken before listening starts and given
 * up after the socket is gone.
 */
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
#include <optional>
#include <span>
#include <string_view>
#include <thread>

namespace plinthwick::shell {

namespace {

constexpr const char* lock_name = "plinthwick-office.lock";
constexpr const char* socket_name = "plinthwick-office.sock";
// "restore\n", or "restore <link>\n" when the later launch was given a link.
constexpr std::string_view restore_request = "restore";
// Bounds both ends: acquire() refuses a link that would not fit, and serve_one() reads with the
// same limit.
constexpr std::size_t longest_request = 16 * 1024;
constexpr const char* acknowledgement = "ok\n";

// Takes the reason from errno as it stands, so call it before anything else can change errno.
std::string system_error(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir) {
    // An existing directory is fine, since later launches find the one made earlier; it still has
    // to pass the checks below.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(system_error("Impossibile creare " + dir.string()));
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link standing in for the directory fails the
    // S_ISDIR test.
    if (::lstat(dir.c_str(), &info) != 0) return std::unexpected(system_error("Impossibile leggere " + dir.string()));
    // Any group or other permission bit is refused: 0700 passes, 0750 leaves 0050 and fails.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        return std::unexpected("La cartella " + dir.string() + " non è privata dell'utente.");
    }
    return {};
}

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing zero must both fit, hence >= here and the + 1 in the copy: a
    // 108-byte sun_path takes 107 characters.
    if (path.native().size() >= sizeof(address.sun_path)) {
        return std::unexpected("Percorso del socket troppo lungo: " + path.string());
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    return address;
}

void set_timeouts(int fd, std::chrono::milliseconds timeout) {
    // 500 ms becomes 0 s and 500000 µs. A zero timeout would mean waiting without limit.
    timeval tv{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

std::expected<Fd, std::string> listen_on(const std::filesystem::path& path) {
    auto address = socket_address(path);
    if (!address) return std::unexpected(address.error());
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return std::unexpected(system_error("socket"));
    // Holding the lock means any socket file left here is stale.
    ::unlink(path.c_str());
    // bind creates the file, so chmod can only follow it; listen comes last, so no client connects
    // before the mode is set.
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), 16) != 0) {
        return std::unexpected(system_error("Impossibile ascoltare su " + path.string()));
    }
    return fd;
}

// One short message read whole into `text` (zero-terminated): true when something came.
bool read_message(int fd, std::span<char> text) {
    // The last byte is left untouched, so the text ends in zero only because the caller passes a
    // zeroed buffer.
    auto got = read_some(fd, text.first(text.size() - 1));
    return got && *got > 0;
}

// One line, read until its '\n' (dropped) or the peer stops: nullopt when it
// is longer than `limit` or nothing came.
std::optional<std::string> read_line(int fd, std::size_t limit) {
    std::string line;
    char chunk[1024];
    // With <=, a line of exactly `limit` bytes gets one more round to fetch its '\n'.
    while (line.size() <= limit) {
        auto got = read_some(fd, chunk);
        if (!got || *got == 0) break;
        line.append(chunk, *got);
        if (auto end = line.find('\n'); end != std::string::npos) return line.substr(0, end);
    }
    return line.empty() || line.size() > limit ? std::nullopt : std::optional(line);
}

// The running instance may hold the lock a moment before its socket listens.
std::expected<void, std::string> hand_over(const std::filesystem::path& path, const std::string& link) {
    auto address = socket_address(path);
    if (!address) return std::unexpected(address.error());
    // Limits the connection attempts only; once connected, the socket timeouts apply and there is
    // no second try.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
        // Each try needs a new socket, as POSIX leaves a socket's state unspecified after a failed
        // connect.
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd.valid()) return std::unexpected(system_error("socket"));
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&*address), sizeof *address) == 0) {
            set_timeouts(fd.get(), std::chrono::seconds(5));
            char answer[8] = {};
            std::string request(restore_request);
            if (!link.empty()) request += " " + link;
            bool acknowledged = send_all(fd.get(), request + "\n") && read_message(fd.get(), answer) &&
                                std::strcmp(answer, acknowledgement) == 0;
            if (acknowledged) return {};
            return std::unexpected("L'istanza in esecuzione non ha risposto.");
        }
        fd.reset();
        if (std::chrono::steady_clock::now() > deadline) {
            return std::unexpected(system_error("Impossibile raggiungere l'istanza in esecuzione"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

// An empty variable counts as unset, and XDG_RUNTIME_DIR must be absolute. The fallback carries
// the user id, such as plinthwick-office-1000, so users don't collide.
std::expected<std::filesystem::path, std::string> SingleInstance::default_dir() {
    if (const char* forced = std::getenv("PLINTHWICK_INSTANCE_DIR"); forced && *forced) {
        return std::filesystem::path(forced);
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        return std::filesystem::path(runtime);
    }
    return std::filesystem::temp_directory_path() / ("plinthwick-office-" + std::to_string(::getuid()));
}

std::expected<SingleInstance, std::string> SingleInstance::acquire(const std::filesystem::path& dir,
                                                                   const std::string& link) {
    // A line break would end the request early. The longest link is 16384 - 7 - 1 = 16376 bytes,
    // leaving room for "restore" and the space.
    if (link.find_first_of("\r\n") != std::string::npos || link.size() > longest_request - restore_request.size() - 1)
        return std::unexpected("Link non valido.");
    if (auto made = ensure_private_dir(dir); !made) return std::unexpected(made.error());
    auto lock_path = dir / lock_name;
    auto socket_path = dir / socket_name;
    // O_CLOEXEC keeps a program started later from inheriting the descriptor, which would hold the
    // lock after this process ends.
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.valid()) return std::unexpected(system_error("Impossibile aprire " + lock_path.string()));
    // The kernel drops a flock when its holder dies, so a lock file left on disk blocks nobody.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
        auto listening = listen_on(socket_path);
        if (!listening) return std::unexpected(listening.error());
        // `link` goes unused on this path; a primary's caller has to handle its own.
        return SingleInstance(Role::Primary, std::move(lock), std::move(*listening), socket_path);
    }
    if (errno != EWOULDBLOCK) return std::unexpected(system_error("flock"));
    lock.reset();
    if (auto handed = hand_over(socket_path, link); !handed) return std::unexpected(handed.error());
    // Without a listener or path, the destructor leaves the running instance's socket file alone.
    return SingleInstance(Role::HandedOver, Fd(), Fd(), {});
}

SingleInstance::SingleInstance(Role role, Fd lock, Fd listen, std::filesystem::path socket_path)
    : role_(role), lock_(std::move(lock)), listen_(std::move(listen)), socket_path_(std::move(socket_path)) {}

// lock_ is a member, so it is released only after this body; otherwise the unlink could remove the
// next primary's new socket.
SingleInstance::~SingleInstance() {
    // The socket goes before the lock: whoever takes the lock next finds no live socket.
    if (listen_.valid()) {
        listen_.reset();
        ::unlink(socket_path_.c_str());
    }
}

void SingleInstance::serve_one(const std::function<void(const std::string& link)>& on_restore) {
    Fd connection(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid()) return;
    const int fd = connection.get();
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel supplies this uid, not the peer's message; another user's connection is closed
    // unread.
    bool same_user = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
    // Bounds each read and write, so a silent client holds up the caller only briefly.
    set_timeouts(fd, std::chrono::milliseconds(500));
    auto request = same_user ? read_line(fd, longest_request) : std::nullopt;
    if (!request || !request->starts_with(restore_request)) return;
    std::string_view rest = std::string_view(*request).substr(restore_request.size());
    // "restore abc" yields "abc" and a bare "restore" an empty link; "restored" leaves "d" and
    // gets no answer.
    if (rest.empty() || rest.front() == ' ') {
        // Runs before the acknowledgement, so a callback slower than the client's five-second
        // timeout makes that launch report failure.
        on_restore(std::string(rest.empty() ? rest : rest.substr(1)));
        // The later launch may have given up waiting; nothing is left to do then.
        [[maybe_unused]] auto sent = send_all(fd, acknowledgement);
    }
}

}  // namespace plinthwick::shell
