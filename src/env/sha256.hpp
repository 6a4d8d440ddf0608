#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace plinthwick::env {

// An incremental SHA-256, for checking a download while it streams to disk.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // Lower-case hexadecimal; the object is spent afterwards. Empty when the
    // crypto library could not set up the digest, which matches no checksum.
    std::string hex_digest();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace plinthwick::env
