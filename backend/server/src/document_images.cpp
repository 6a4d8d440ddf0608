/*
 * Reads an image's format and pixel size from its first bytes, without decoding it, and collects
 * images under the caps on count and size. The leading signature picks one parser per format, and
 * each parser checks that its fields are present before passing the dimensions through one shared
 * range check. The collection relies on this to refuse unknown data, then numbers what it accepts.
 * The resulting ref is what the Markdown citation points to.
 */
#include "document_images.hpp"

#include <cstdint>

namespace plinthwick::backend {
namespace {

std::uint32_t byte_at(std::string_view bytes, std::size_t at) {
    // Without the cast, a byte of 0x80 or more could be sign-extended and spoil the shifts and ORs
    // built on it.
    return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t big_endian16(std::string_view bytes, std::size_t at) {
    return byte_at(bytes, at) << 8 | byte_at(bytes, at + 1);
}

std::uint32_t big_endian32(std::string_view bytes, std::size_t at) {
    return big_endian16(bytes, at) << 16 | big_endian16(bytes, at + 2);
}

std::uint32_t little_endian16(std::string_view bytes, std::size_t at) {
    return byte_at(bytes, at) | byte_at(bytes, at + 1) << 8;
}

std::uint32_t little_endian24(std::string_view bytes, std::size_t at) {
    return little_endian16(bytes, at) | byte_at(bytes, at + 2) << 16;
}

// Every parser ends here. The limit of 2^20 = 1048576 pixels a side keeps the casts to int in
// range and turns away absurd headers.
std::optional<ImageHeader> sized(std::string mime_type, std::uint32_t width, std::uint32_t height) {
    constexpr std::uint32_t max_side = 1u << 20;
    if (width == 0 || height == 0 || width > max_side || height > max_side) return std::nullopt;
    return ImageHeader{std::move(mime_type), static_cast<int>(width), static_cast<int>(height)};
}

std::optional<ImageHeader> png_header(std::string_view bytes) {
    // signature, then the IHDR chunk: length, type, width, height
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    return sized("image/png", big_endian32(bytes, 16), big_endian32(bytes, 20));
}

bool is_frame_start(std::uint32_t marker) {
    // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

std::optional<ImageHeader> jpeg_header(std::string_view bytes) {
    // Starts after the two-byte start marker, which image_header has already matched. From there
    // the loop hops from segment to segment until a frame header states the size.
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (byte_at(bytes, at) != 0xff) return std::nullopt;
        std::uint32_t marker = byte_at(bytes, at + 1);
        if (marker == 0xff) {  // fill byte
            // Moves one byte only, so the second 0xff is read again as the possible start of a
            // marker.
            ++at;
            continue;
        }
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {  // no segment length
            at += 2;
            continue;
        }
        std::uint32_t length = big_endian16(bytes, at + 2);
        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2) return std::nullopt;
        if (is_frame_start(marker)) {
            if (at + 9 > bytes.size()) return std::nullopt;
            // After the marker and length comes one byte of sample precision, then height before
            // width, hence offsets 5 and 7.
            return sized("image/jpeg", big_endian16(bytes, at + 7), big_endian16(bytes, at + 5));
        }
        if (marker == 0xd9 || marker == 0xda) return std::nullopt;  // image data before any frame
        // The length excludes the two marker bytes: a segment at 2 with length 16 puts the next
        // marker at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<ImageHeader> gif_header(std::string_view bytes) {
    if (bytes.size() < 10) return std::nullopt;
    return sized("image/gif", little_endian16(bytes, 6), little_endian16(bytes, 8));
}

std::optional<ImageHeader> webp_header(std::string_view bytes) {
    if (bytes.size() < 30) return std::nullopt;
    std::string_view chunk = bytes.substr(12, 4);
    // The extended header stores each side minus one in 24 bits: 7F 07 00 is 1919, so 1920 pixels.
    // The height ends at byte 30, the minimum checked above.
    if (chunk == "VP8X") return sized("image/webp", little_endian24(bytes, 24) + 1, little_endian24(bytes, 27) + 1);
    if (chunk == "VP8L") {
        if (byte_at(bytes, 20) != 0x2f) return std::nullopt;
        // After the signature byte come two 14-bit fields packed low bits first, width then
        // height, each again stored minus one.
        std::uint32_t bits = little_endian16(bytes, 21) | little_endian16(bytes, 23) << 16;
        return sized("image/webp", (bits & 0x3fff) + 1, (bits >> 14 & 0x3fff) + 1);
    }
    if (chunk == "VP8 ") {
        if (bytes.substr(23, 3) != "\x9d\x01\x2a") return std::nullopt;
        // The plain lossy form stores the sizes themselves, with no one to add; the mask drops the
        // top two bits, which hold a scaling hint.
        return sized("image/webp", little_endian16(bytes, 26) & 0x3fff, little_endian16(bytes, 28) & 0x3fff);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> image_header(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return png_header(bytes);
    if (bytes.starts_with("\xff\xd8\xff")) return jpeg_header(bytes);
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return gif_header(bytes);
    if (bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return webp_header(bytes);
    return std::nullopt;
}

// The per-image cap is tested before the sum, so total_ + bytes cannot overflow. This looks at the
// caps alone: after truncation it may return true while add still refuses.
bool ImageCollection::fits(std::size_t bytes) const {
    return images_.size() < max_document_images && bytes <= max_document_image_bytes &&
           total_ + bytes <= max_document_images_total;
}

std::optional<std::string> ImageCollection::add(std::string data, std::optional<int> page) {
    // An unrecognised image is skipped without marking the list truncated, so later ones can still
    // be taken.
    auto header = image_header(data);
    if (!header) return std::nullopt;
    // Once set, the flag refuses everything after it, even images that would fit: with 20 MiB
    // held, a 5 MiB image is refused, and so is a 1 MiB one that follows.
    if (truncated_ || !fits(data.size())) {
        truncated_ = true;
        return std::nullopt;
    }
    total_ += data.size();
    // Numbered before the push, so refs run from "image-1" without gaps.
    std::string ref = "image-" + std::to_string(images_.size() + 1);
    images_.push_back({std::move(data), header->mime_type, page, header->width, header->height, ref});
    return ref;
}

std::string image_markdown(std::string_view alt, std::string_view ref) {
    std::string text = "![";
    for (char c : alt) {
        // Brackets and backslashes are escaped so the alt text cannot close its own bracket early,
        // and line breaks are dropped to keep the citation on one line. The ref is inserted
        // unchanged.
        if (c == '[' || c == ']' || c == '\\') text.push_back('\\');
        if (c != '\n' && c != '\r') text.push_back(c);
    }
    return text + "](plinthwick-resource:" + std::string(ref) + ")";
}

}  // namespace plinthwick::backend
