/*
 * Finds one named entry of a ZIP archive held in memory and returns its unpacked bytes. The
 * end-of-directory record, searched for from the back, leads to the central directory, whose
 * matching entry gives flags, method, sizes, checksum and the offset of the local header. That
 * header serves only to find where the packed bytes begin. They are then copied or inflated, and
 * the result must match the size and CRC-32 the directory states. A failure at any step ends the
 * read with that step's ZipFailure.
 */
#include "zip_entry.hpp"

#include <zlib.h>

#include <cstdint>
#include <optional>

namespace plinthwick::backend {
namespace {

constexpr std::uint32_t end_of_directory_signature = 0x06054b50;
constexpr std::uint32_t directory_entry_signature = 0x02014b50;
constexpr std::uint32_t local_header_signature = 0x04034b50;
constexpr std::size_t end_of_directory_size = 22;
constexpr std::size_t directory_entry_size = 46;
constexpr std::size_t local_header_size = 30;
// The comment behind the end record has a 16-bit length, which bounds how far from the back the
// record can start.
constexpr std::size_t max_comment_size = 0xffff;
// A 32-bit field holding this value says that the real one stands in a ZIP64 extra field, which is
// not read here.
constexpr std::uint32_t zip64_marker = 0xffffffff;

// Little-endian fields read at an offset already checked to lie inside.
std::uint16_t u16(std::string_view bytes, std::size_t at) {
    // The casts matter where char is signed: a byte such as 0x80 would otherwise extend its sign
    // into the upper bits.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                  << 8);
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(u16(bytes, at)) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

std::optional<std::size_t> end_of_directory(std::string_view archive) {
    if (archive.size() < end_of_directory_size) return std::nullopt;
    std::size_t last = archive.size() - end_of_directory_size;
    std::size_t first = last > max_comment_size ? last - max_comment_size : 0;
    // Tries last down to first, both included. The test comes before the decrement, so first == 0
    // does not wrap: for an archive of 22 bytes last is 0 and offset 0 is the one place tried.
    for (std::size_t at = last + 1; at-- > first;) {
        if (u32(archive, at) == end_of_directory_signature) return at;
    }
    return std::nullopt;
}

struct Entry {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t packed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t local_offset = 0;
};

std::expected<Entry, ZipFailure> find_entry(std::string_view archive, std::string_view name) {
    auto end = end_of_directory(archive);
    if (!end) return std::unexpected(ZipFailure::not_an_archive);
    std::size_t count = u16(archive, *end + 10);
    std::size_t at = u32(archive, *end + 16);
    for (std::size_t index = 0; index < count; ++index) {
        // The first test keeps the subtraction in the second from wrapping, as the offset comes
        // from the archive.
        if (at > archive.size() || archive.size() - at < directory_entry_size ||
            u32(archive, at) != directory_entry_signature)
            return std::unexpected(ZipFailure::not_an_archive);
        std::size_t name_size = u16(archive, at + 28);
        // Name, extra field and comment follow the 46 fixed bytes, and all three are stepped over
        // to reach the next entry.
        std::size_t tail = name_size + u16(archive, at + 30) + u16(archive, at + 32);
        if (archive.size() - at - directory_entry_size < tail) return std::unexpected(ZipFailure::not_an_archive);
        if (archive.substr(at + directory_entry_size, name_size) == name) {
            return Entry{u16(archive, at + 8),  u16(archive, at + 10), u32(archive, at + 16),
                         u32(archive, at + 20), u32(archive, at + 24), u32(archive, at + 42)};
        }
        at += directory_entry_size + tail;
    }
    return std::unexpected(ZipFailure::missing);
}

std::expected<std::string_view, ZipFailure> packed_data(std::string_view archive, const Entry& entry) {
    std::size_t at = entry.local_offset;
    if (at > archive.size() || archive.size() - at < local_header_size || u32(archive, at) != local_header_signature)
        return std::unexpected(ZipFailure::corrupt);
    // The local header's own name and extra lengths count here, since its extra field may differ
    // from the directory's. A header at 0 with a 17-byte name and no extra field puts the data at
    // 30 + 17 = 47.
    std::size_t start = at + local_header_size + u16(archive, at + 26) + u16(archive, at + 28);
    if (start > archive.size() || archive.size() - start < entry.packed_size)
        return std::unexpected(ZipFailure::corrupt);
    return archive.substr(start, entry.packed_size);
}

std::expected<std::string, ZipFailure> inflate_raw(std::string_view packed, std::size_t max_size) {
    z_stream stream{};
    // Negative window bits select raw deflate, without the zlib header and checksum, which is how
    // ZIP stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::unexpected(ZipFailure::corrupt);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    char chunk[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
        // Checked after each chunk, so the output outgrows the limit by at most 65536 bytes. The
        // status set here just ends the loop; the size test below it picks the failure.
        if (out.size() > max_size)
            status = Z_MEM_ERROR;
        else if (status == Z_BUF_ERROR && stream.avail_in == 0)
            status = Z_DATA_ERROR;  // cut short
    }
    inflateEnd(&stream);
    if (out.size() > max_size) return std::unexpected(ZipFailure::too_large);
    if (status != Z_STREAM_END) return std::unexpected(ZipFailure::corrupt);
    return out;
}

}  // namespace

std::expected<std::string, ZipFailure> read_zip_entry(std::string_view archive, std::string_view name,
                                                      std::size_t max_size) {
    auto entry = find_entry(archive, name);
    if (!entry) return std::unexpected(entry.error());
    bool encrypted = (entry->flags & 0x1) != 0;
    bool zip64 =
        entry->packed_size == zip64_marker || entry->size == zip64_marker || entry->local_offset == zip64_marker;
    if (encrypted || zip64 || (entry->method != 0 && entry->method != 8))
        return std::unexpected(ZipFailure::unsupported);
    // Refuses early on the stated size; inflate_raw applies the limit again to what really comes
    // out.
    if (entry->size > max_size) return std::unexpected(ZipFailure::too_large);
    auto packed = packed_data(archive, *entry);
    if (!packed) return std::unexpected(packed.error());
    std::string data;
    if (entry->method == 0) {
        data = std::string(*packed);
    } else {
        auto inflated = inflate_raw(*packed, max_size);
        if (!inflated) return std::unexpected(inflated.error());
        data = std::move(*inflated);
    }
    auto crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    if (data.size() != entry->size || crc != entry->crc) return std::unexpected(ZipFailure::corrupt);
    return data;
}

}  // namespace plinthwick::backend
