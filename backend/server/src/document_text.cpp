/*
 * Turns an uploaded document into UTF-8 text plus its pictures. document_kind_of picks a kind from
 * the MIME type or the extension, and convert_document checks the size and hands the bytes to the
 * converter for that kind. A .docx is handled here: docx_document unpacks the body and its
 * relationships, then wordprocessing_text scans the tags once from front to back and calls back at
 * a picture, so that its marker lands where the picture stands. The scan is no general XML parser,
 * and its Tag values are views into the unpacked XML, which must outlive them.
 */
#include "document_text.hpp"

#include "zip_entry.hpp"

#include <common/utf8_text.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>

namespace plinthwick::backend {
namespace {

// These are compared with a type already passed through lower(), so they must stay lowercase to
// match at all.
constexpr std::string_view pdf_type = "application/pdf";
constexpr std::string_view docx_type = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
constexpr std::string_view doc_type = "application/msword";
// The body of a Word document unpacks to far more than its text: markup
// around every run. Past this it is no document the analysis can take.
constexpr std::size_t max_body_xml = 64 * 1024 * 1024;
// Going past this limit costs only the pictures: docx_document treats relationships it cannot
// unpack as an empty set and still converts the text.
constexpr std::size_t max_relationships_xml = 4 * 1024 * 1024;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 0x7f would be where char is signed.
std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// WordprocessingML ------------------------------------------------------------

void append_code_point(std::string& out, std::uint32_t code) {
    // Zero, surrogates and values past the Unicode range have no place in the text, so they become
    // U+FFFD instead of being encoded. The branches below can then rely on a valid scalar value.
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) code = 0xfffd;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xc0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC gives 0xe2, 0x82, 0xac.
        out.push_back(static_cast<char>(0xe0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    }
}

// XML character data with its entity and character references resolved; an
// unknown reference stays as written.
void append_character_data(std::string& out, std::string_view data) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> named{
        {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}}};
    while (!data.empty()) {
        auto amp = data.find('&');
        out.append(data.substr(0, amp));
        if (amp == std::string_view::npos) return;
        data.remove_prefix(amp);
        auto semi = data.find(';');
        // Without a semicolon the name stays empty, which matches neither branch below, so the
        // ampersand is kept as plain text.
        std::string_view name = semi == std::string_view::npos ? std::string_view() : data.substr(1, semi - 1);
        bool resolved = false;
        if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // The whole of the digits must parse, and at most eight are taken, so that even a
            // hexadecimal value fits the 32-bit cast. "&#x41;" leaves the digits "41", read in
            // base 16 as 65, an "A".
            if (!digits.empty() && end && *end == '\0' && digits.size() <= 8) {
                append_code_point(out, static_cast<std::uint32_t>(code));
                resolved = true;
            }
        } else {
            for (const auto& [entity, character] : named) {
                if (name == entity) {
                    out.push_back(character);
                    resolved = true;
                }
            }
        }
        if (!resolved) {
            out.push_back('&');
            // Only the ampersand is consumed, so what follows it is scanned again. In "&foo&lt;"
            // the first name reads "foo&lt" and is unknown, yet the second ampersand still
            // resolves to "<".
            data.remove_prefix(1);
        } else {
            data.remove_prefix(semi + 1);
        }
    }
}

// One tag split into views of the XML it was cut from; nothing is copied. A closing tag has
// closing set, a self-closing one has empty set, and an opening tag has neither.
struct Tag {
    std::string_view name;
    std::string_view attributes;
    bool closing = false;
    bool empty = false;

    // Without a colon find returns npos, and npos + 1 wraps to 0, so an unprefixed name comes back
    // whole.
    std::string_view local_name() const { return name.substr(name.find(':') + 1); }
    // The value of the first attribute with this local name and a prefix
    // (or none, for an empty prefix), its references resolved.
    std::optional<std::string> attribute(std::string_view local, bool prefixed = true) const;
};

// Takes what stands between the angle brackets. The slashes come off before the name is cut, so
// "w:tab/" yields the name "w:tab" with empty set, not a name ending in a slash.
Tag tag_of(std::string_view inside) {
    Tag tag;
    if (inside.starts_with('/')) {
        tag.closing = true;
        inside.remove_prefix(1);
    }
    if (inside.ends_with('/')) {
        tag.empty = true;
        inside.remove_suffix(1);
    }
    auto end = inside.find_first_of(" \t\r\n");
    tag.name = inside.substr(0, end);
    tag.attributes = end == std::string_view::npos ? std::string_view() : inside.substr(end);
    return tag;
}

// Walks the attributes pair by pair, stepping over each quoted value whole, so that an equals sign
// inside a value is not taken for the start of another pair. An unquoted or unterminated value
// ends the search with nullopt.
std::optional<std::string> Tag::attribute(std::string_view local, bool prefixed) const {
    std::string_view rest = attributes;
    while (true) {
        auto equals = rest.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        std::string_view name = rest.substr(0, equals);
        // A name of nothing but white space makes find_first_not_of return npos; the min turns
        // that into an empty name instead of removing more than there is.
        name.remove_prefix(std::min(name.find_first_not_of(" \t\r\n"), name.size()));
        name = name.substr(0, name.find_first_of(" \t\r\n"));
        auto open = rest.find_first_of("\"'", equals);
        if (open == std::string_view::npos) return std::nullopt;
        // The closing quote must be the same character as the opening one, so a value in double
        // quotes may hold an apostrophe.
        auto close = rest.find(rest[open], open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        auto colon = name.find(':');
        bool matches = name.substr(colon == std::string_view::npos ? 0 : colon + 1) == local &&
                       (colon != std::string_view::npos) == prefixed;
        if (matches) {
            std::string value;
            append_character_data(value, rest.substr(open + 1, close - open - 1));
            return value;
        }
        rest.remove_prefix(close + 1);
    }
}

}  // namespace

// Used both when a part unpacks past its limit and when the finished text is over its own cap.
DocumentError text_too_large() {
    return {"text_too_large", "The document holds more text than an analysis can take"};
}

DocumentError damaged_document(std::string_view detail) {
    return {"damaged_document", "The document is damaged or not of its stated kind: " + std::string(detail)};
}

// Keeps three pieces of state between tags: whether a w:t run is open, how deep the scan is inside
// fallbacks, and the description of the current drawing. A body cut off inside a tag ends the
// scan, and the text gathered so far is returned.
std::string wordprocessing_text(std::string_view xml, const PictureMarker& picture) {
    std::string text;
    std::string description;  // of the drawing being read
    bool in_text = false;
    int in_fallback = 0;  // a fallback repeats the choice before it, for older readers
    std::size_t at = 0;
    while (at < xml.size()) {
        auto open = xml.find('<', at);
        // Character data counts only inside w:t, which keeps out the white space between tags and
        // the text of other elements. With no further tag, open is npos and substr clamps the
        // length to the end.
        if (in_text && !in_fallback) append_character_data(text, xml.substr(at, open - at));
        if (open == std::string_view::npos) break;
        // Comments, processing instructions and declarations carry no text.
        std::string_view rest = xml.substr(open);
        std::string_view terminator = rest.starts_with("<!--") ? "-->" : rest.starts_with("<?") ? "?>" : ">";
        auto close = xml.find(terminator, open + 1);
        if (close == std::string_view::npos) break;
        at = close + terminator.size();
        if (terminator != ">") continue;
        Tag tag = tag_of(xml.substr(open + 1, close - open - 1));
        if (tag.name == "mc:Fallback" && !tag.empty) in_fallback += tag.closing ? -1 : 1;
        // A stray closing tag would otherwise leave the depth at -1, which counts as true and
        // would silence the rest of the body.
        in_fallback = std::max(in_fallback, 0);
        if (in_fallback) continue;
        if (tag.name == "w:t") {
            in_text = !tag.closing && !tag.empty;
        } else if (!tag.closing && (tag.name == "w:tab" || tag.name == "w:ptab")) {
            text.push_back('\t');
        } else if (!tag.closing && (tag.name == "w:br" || tag.name == "w:cr")) {
            text.push_back('\n');
        } else if (tag.name == "w:p" && (tag.closing || tag.empty)) {
            // The line ends when the paragraph closes, after its runs; a self-closing paragraph
            // has no closing tag and still gives its blank line.
            text.push_back('\n');
        } else if (!tag.closing && (tag.name == "w:drawing" || tag.name == "w:pict")) {
            // Clearing here keeps a picture without a description from inheriting that of the
            // drawing before it.
            description.clear();
        } else if (!tag.closing && tag.local_name() == "docPr") {
            description = tag.attribute("descr", false).value_or("");
        } else if (!tag.closing && picture && (tag.local_name() == "blip" || tag.local_name() == "imagedata")) {
            // A DrawingML blip names its part in a prefixed embed attribute, a VML imagedata in a
            // prefixed id. A blip that has only a link carries no embed and leaves no marker.
            auto relationship = tag.attribute(tag.local_name() == "blip" ? "embed" : "id");
            if (relationship) text += picture(*relationship, description);
        }
    }
    // Bytes of the body are copied through unchecked, so the check for valid UTF-8 runs once over
    // the finished text.
    return unicode::replace_invalid_utf8(text);
}

namespace {

DocumentError zip_refusal(ZipFailure failure) {
    switch (failure) {
        case ZipFailure::not_an_archive:
            return damaged_document("not a ZIP archive");
        case ZipFailure::missing:
            return damaged_document("no word/document.xml");
        case ZipFailure::unsupported:
            return damaged_document("encrypted or of an unsupported packing");
        case ZipFailure::too_large:
            return text_too_large();
        case ZipFailure::corrupt:
            break;
    }
    // Reached for corrupt, and for a value outside the enumeration, so each path returns an error.
    return damaged_document("its body does not unpack");
}

// A part's name in the package from a relationship target beside the body:
// relative to word/, or absolute from the package root.
std::string part_name(std::string_view target) {
    // "media/image1.png" becomes "word/media/image1.png", while "../media/image1.png" loses "word"
    // to the dots and becomes "media/image1.png". A ".." with nothing left to drop is ignored, so
    // the name never climbs above the package root.
    std::string joined = target.starts_with('/') ? std::string(target.substr(1)) : "word/" + std::string(target);
    std::vector<std::string> segments;
    std::size_t at = 0;
    while (at <= joined.size()) {
        auto slash = std::min(joined.find('/', at), joined.size());
        std::string segment = joined.substr(at, slash - at);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = slash + 1;
    }
    std::string name;
    for (const auto& segment : segments) name += (name.empty() ? "" : "/") + segment;
    return name;
}

// The body's image relationships: id -> part name. Linked (external)
// pictures are left out: nothing is ever fetched for a document.
std::map<std::string, std::string, std::less<>> image_relationships(std::string_view rels) {
    std::map<std::string, std::string, std::less<>> targets;
    std::size_t at = 0;
    while ((at = rels.find('<', at)) != std::string_view::npos) {
        auto close = rels.find('>', at);
        if (close == std::string_view::npos) break;
        Tag tag = tag_of(rels.substr(at + 1, close - at - 1));
        at = close + 1;
        if (tag.closing || tag.local_name() != "Relationship") continue;
        auto id = tag.attribute("Id", false);
        auto type = tag.attribute("Type", false);
        auto target = tag.attribute("Target", false);
        // The suffix is tested, not the full type, because the transitional and strict forms of
        // the format use different namespaces before "/image".
        if (!id || !type || !target || !type->ends_with("/image")) continue;
        if (tag.attribute("TargetMode", false).value_or("") == "External") continue;
        // emplace keeps the first entry when an id occurs twice.
        targets.emplace(*id, part_name(*target));
    }
    return targets;
}

}  // namespace

std::expected<ConvertedDocument, DocumentError> docx_document(std::string_view bytes) {
    auto body = read_zip_entry(bytes, "word/document.xml", max_body_xml);
    if (!body) return std::unexpected(zip_refusal(body.error()));
    auto rels = read_zip_entry(bytes, "word/_rels/document.xml.rels", max_relationships_xml);
    // A body without readable relationships is still a valid text: the map stays empty and each
    // picture lookup gives an empty marker.
    auto targets = rels ? image_relationships(*rels) : decltype(image_relationships({})){};
    ImageCollection images;
    // Maps a part to the reference it was stored under, so a picture shown many times, even
    // through different relationship ids, is unpacked and stored once and cited again.
    std::map<std::string, std::string, std::less<>> ref_of_part;
    auto picture = [&](std::string_view relationship, std::string_view description) -> std::string {
        auto target = targets.find(relationship);
        if (target == targets.end()) return "";
        auto cited = ref_of_part.find(target->second);
        if (cited == ref_of_part.end()) {
            auto data = read_zip_entry(bytes, target->second, max_document_image_bytes);
            // Only an oversized picture is marked as left out here; one that is missing or corrupt
            // simply leaves no marker.
            if (!data && data.error() == ZipFailure::too_large) images.mark_truncated();
            auto ref = data ? images.add(std::move(*data), std::nullopt) : std::nullopt;
            if (!ref) return "";
            cited = ref_of_part.emplace(target->second, *ref).first;
        }
        return image_markdown(description.empty() ? cited->second : description, cited->second);
    };
    std::string text = wordprocessing_text(*body, picture);
    // The body limit bounds the XML, not the result, so the extracted text needs its own check.
    if (text.size() > max_document_text_bytes) return std::unexpected(text_too_large());
    return ConvertedDocument{std::move(text), std::move(images).take(), images.truncated()};
}

// Dispatch --------------------------------------------------------------------

std::expected<DocumentKind, DocumentError> document_kind_of(std::string_view mime_type, std::string_view filename) {
    // Parameters are cut off first: "application/pdf; charset=binary" compares as
    // "application/pdf". The extension counts only when the type is empty, so a generic type with
    // a .pdf name is refused.
    std::string type = lower(mime_type.substr(0, mime_type.find(';')));
    std::string name = lower(filename);
    if (type == pdf_type || (type.empty() && name.ends_with(".pdf"))) return DocumentKind::pdf;
    if (type == docx_type || (type.empty() && name.ends_with(".docx"))) return DocumentKind::docx;
    if (type == doc_type || (type.empty() && name.ends_with(".doc"))) return DocumentKind::doc;
    return std::unexpected(
        DocumentError{"unsupported_format", "Only PDF and Word (.docx, .doc) documents are converted"});
}

std::expected<ConvertedDocument, DocumentError> convert_document(DocumentKind kind, std::string_view bytes) {
    // Checked before any converter sees the bytes. The converters can also be called directly, and
    // docx_document does not repeat this check.
    if (bytes.size() > document_max_bytes)
        return std::unexpected(DocumentError{"document_too_large", "Documents may be at most 5 MB"});
    switch (kind) {
        case DocumentKind::pdf:
            return pdf_document(bytes);
        case DocumentKind::doc:
            return doc_document(bytes);
        case DocumentKind::docx:
            break;
    }
    return docx_document(bytes);
}

}  // namespace plinthwick::backend
