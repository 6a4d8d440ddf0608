/*
 * Checks Ed25519 signatures made over a short text statement about a file. describe_file reads the
 * file and records its size and digest in a SignedFile; signature_matches rebuilds the statement
 * from such a record and verifies the signature against it. The check never opens the file, so its
 * result is only as good as the record it is given.
 */
#include "update/bundle_signature.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <memory>
#include <vector>

#include "env/sha256.hpp"
#include "update/release_public_key.hpp"

namespace plinthwick::update {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Key read_public_key(std::string_view pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    if (!bio) return {nullptr, EVP_PKEY_free};
    Key key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    // PEM can carry other key types; dropping them here makes them look like an unreadable key, so
    // the caller tests only for null.
    if (key && EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) key.reset();
    return key;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Standard base64 with padding; anything else gives nothing.
std::optional<std::string> decode_base64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string bytes(text.size() / 4 * 3, '\0');
    int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes, which are cut here: 88 characters
    // ending in "==" give 66 bytes, then 64.
    std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    bytes.resize(static_cast<std::size_t>(written) - padding);
    return bytes;
}

}  // namespace

std::string signature_statement(const SignedFile& file) {
    // These exact bytes are what gets signed: changing a label, the order or a newline makes
    // existing signatures fail.
    return "plinthwick-bundle-signature-v1\nfile=" + file.filename + "\nsize=" + std::to_string(file.size) +
           "\nsha256=" + file.sha256_hex + "\n";
}

std::expected<SignedFile, std::string> describe_file(const std::filesystem::path& path, std::string filename) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("Impossibile leggere " + path.string());
    env::Sha256 digest;
    std::vector<char> buffer(1 << 16);
    std::uint64_t size = 0;
    // The last read normally comes up short and ends the loop, but its bytes still count: 100,000
    // bytes arrive as 65,536 and 34,464.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        auto got = static_cast<std::size_t>(in.gcount());
        digest.update(std::string_view(buffer.data(), got));
        size += got;
    }
    // Reaching the end sets eof and fail but not bad, so a normal finish passes.
    if (in.bad()) return std::unexpected("Impossibile leggere " + path.string());
    return SignedFile{std::move(filename), size, digest.hex_digest()};
}

bool signature_matches(const SignedFile& file, std::string_view signature_base64, std::string_view public_key_pem) {
    auto signature = decode_base64(trimmed(signature_base64));
    if (!signature || signature->size() != 64) return false;
    Key key = read_public_key(public_key_pem);
    if (!key) return false;
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes the message itself, so the digest type must stay null.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    std::string statement = signature_statement(file);
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            reinterpret_cast<const unsigned char*>(statement.data()), statement.size()) == 1;
}

std::string_view release_public_key_pem() {
    return built_in_release_public_key;
}

}  // namespace plinthwick::update
