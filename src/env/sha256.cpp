/*
 * Wraps an OpenSSL digest context behind a hidden state: construction sets it up, update feeds it
 * and hex_digest finishes it.
 */
#include "env/sha256.hpp"

#include <openssl/evp.h>

#include <array>

namespace plinthwick::env {

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Reads context, so it must stay declared after it; members are initialised in declaration
    // order.
    bool usable = context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    if (state_->usable) EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha256::hex_digest() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!state_->usable) return {};
    EVP_DigestFinal_ex(state_->context, digest.data(), &length);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xaf becomes "af".
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 0x0f]);
    }
    return hex;
}

}  // namespace plinthwick::env
