#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace plinthwick::update {

// What a release signature covers: the file's name, size and SHA-256, in a
// fixed text. Signing this statement rather than the whole file lets a
// bundle of any size be checked while it streams to disk.
struct SignedFile {
    std::string filename;
    std::uint64_t size = 0;
    std::string sha256_hex;
};

std::string signature_statement(const SignedFile& file);

// The file's size and SHA-256, read from disk.
std::expected<SignedFile, std::string> describe_file(const std::filesystem::path& path, std::string filename);

// Whether `signature_base64` (the ".sig" file's text: the 64-byte Ed25519
// signature in base64, white space around it allowed) signs the statement of
// `file` under the Ed25519 public key in `public_key_pem`.
bool signature_matches(const SignedFile& file, std::string_view signature_base64, std::string_view public_key_pem);

// The release key this build trusts (PLINTHWICK_RELEASE_PUBLIC_KEY at build
// time), as PEM text.
std::string_view release_public_key_pem();

}  // namespace plinthwick::update
