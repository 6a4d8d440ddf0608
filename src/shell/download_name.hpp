#pragma once

#include <string>
#include <string_view>

namespace plinthwick::shell {

// The file name a download is offered under in the save dialog. The page
// chooses the suggestion, so it may name no folder and no hidden or special
// file: only its last path part is kept, without control characters and
// without leading dots or surrounding spaces; at most 255 bytes, cut at a
// character boundary. Nothing usable left gives "download".
std::string download_file_name(std::string_view suggested);

}  // namespace plinthwick::shell
