#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace plinthwick::update {

inline constexpr std::size_t manifest_byte_limit = 262'144;

// The release manifest's text, unparsed. Only `manifest_url()` may be read;
// one GET without following redirects, 20 seconds in all, at most 256 KiB.
std::expected<std::string, std::string> fetch_release_manifest(const std::string& url);

}  // namespace plinthwick::update
