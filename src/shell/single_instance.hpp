#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "common/fd_io.hpp"

namespace plinthwick::shell {

// One running instance per user. The first process takes an flock'd lock
// file and listens on a Unix socket beside it; a later process fails to take
// the lock, connects, asks the running one to restore its main window and
// ends. Without the lock, two processes starting together could both decide
// they are first.
class SingleInstance {
public:
    enum class Role { Primary, HandedOver };

    // PLINTHWICK_INSTANCE_DIR, else $XDG_RUNTIME_DIR, else a private folder
    // (mode 0700, owned by this user) under the temporary directory.
    static std::expected<std::filesystem::path, std::string> default_dir();

    // Primary: the lock is held and the socket listens. HandedOver: the
    // running instance acknowledged the restore request, which carries the
    // link this launch was asked to open (empty: none).
    static std::expected<SingleInstance, std::string> acquire(const std::filesystem::path& dir,
                                                              const std::string& link = {});

    SingleInstance(SingleInstance&& other) noexcept = default;
    SingleInstance& operator=(SingleInstance&&) = delete;
    ~SingleInstance();

    Role role() const { return role_; }
    // Readable when a later launch is knocking (Primary only).
    int listen_fd() const { return listen_.get(); }
    // Serves one waiting connection: a restore request from a process of the
    // same user calls `on_restore` with the link it carries (empty: none);
    // anything else is ignored.
    void serve_one(const std::function<void(const std::string& link)>& on_restore);

private:
    SingleInstance(Role role, Fd lock, Fd listen, std::filesystem::path socket_path);

    Role role_;
    Fd lock_;
    Fd listen_;
    std::filesystem::path socket_path_;
};

}  // namespace plinthwick::shell
