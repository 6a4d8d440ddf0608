#pragma once

#include <string>
#include <string_view>

namespace plinthwick {

// Standard base64 (RFC 4648, with padding) of any bytes, for carrying raw
// bytes inside JSON text to a page.
std::string encode_base64(std::string_view bytes);

}  // namespace plinthwick
