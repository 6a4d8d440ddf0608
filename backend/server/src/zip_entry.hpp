#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace plinthwick::backend {

enum class ZipFailure {
    not_an_archive,  // no readable central directory
    missing,         // no entry of that name
    unsupported,     // encrypted, ZIP64 or a compression other than stored and deflate
    too_large,       // unpacks to more than the limit
    corrupt,         // the entry's data does not unpack to what the directory says
};

// The unpacked bytes of one entry of a ZIP archive held in memory. The
// sizes the archive states are checked, never trusted: unpacking stops at
// `max_size`, so a small archive cannot expand without bound.
std::expected<std::string, ZipFailure> read_zip_entry(std::string_view archive, std::string_view name,
                                                      std::size_t max_size);

}  // namespace plinthwick::backend
