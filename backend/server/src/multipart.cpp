/*
 * Splits a multipart/form-data body into its parts, held in memory. parse_multipart takes the
 * boundary from the content type and walks from one delimiter to the next; parse_part separates
 * the headers of each piece from its content, and parameter reads single values out of a header.
 * The first malformed piece ends the parse with an error, and the parts read so far are dropped.
 */
#include "multipart.hpp"

#include <algorithm>

namespace plinthwick::backend {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The value of `key="..."` (or key=token) in a header's parameters.
std::string parameter(const std::string& header, const std::string& key) {
    // The search runs on the lower-cased copy, but values are cut from the original so that their
    // case survives; the offsets agree because lowering works byte by byte.
    std::string lowered = lower(header);
    std::size_t at = 0;
    while ((at = lowered.find(key + "=", at)) != std::string::npos) {
        // Keeps "name" from matching inside "filename=", where the character before the match is
        // an "e".
        bool starts = at == 0 || lowered[at - 1] == ';' || lowered[at - 1] == ' ';
        at += key.size() + 1;
        if (!starts) continue;
        if (at < header.size() && header[at] == '"') {
            auto end = header.find('"', at + 1);
            return header.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        }
        auto end = header.find(';', at);
        return header.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return "";
}

std::expected<FormPart, std::string> parse_part(const std::string& raw) {
    auto split = raw.find("\r\n\r\n");
    if (split == std::string::npos) return std::unexpected("a form part has no header end");
    FormPart part;
    // The 4 skips the blank line's "\r\n\r\n"; the content is kept byte for byte.
    part.body = raw.substr(split + 4);
    std::size_t start = 0;
    std::string headers = raw.substr(0, split);
    while (start < headers.size()) {
        auto end = headers.find("\r\n", start);
        if (end == std::string::npos) end = headers.size();
        std::string line = headers.substr(start, end - start);
        start = end + 2;
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = lower(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        // When the value is all spaces the search gives npos, and erase then empties it.
        value.erase(0, value.find_first_not_of(' '));
        if (name == "content-disposition") {
            part.name = parameter(value, "name");
            part.filename = parameter(value, "filename");
        } else if (name == "content-type") {
            part.content_type = value;
        }
    }
    return part;
}

}  // namespace

std::expected<std::vector<FormPart>, std::string> parse_multipart(const std::string& content_type,
                                                                  const std::string& body) {
    std::string boundary = parameter(content_type, "boundary");
    if (boundary.empty()) return std::unexpected("multipart body without a boundary");
    std::string delimiter = "--" + boundary;
    std::vector<FormPart> parts;
    auto at = body.find(delimiter);
    if (at == std::string::npos) return std::unexpected("multipart body without its boundary");
    while (true) {
        at += delimiter.size();
        // Two dashes after the delimiter close the body, so a form without fields gives an empty
        // list.
        if (body.compare(at, 2, "--") == 0) return parts;
        if (body.compare(at, 2, "\r\n") != 0) return std::unexpected("malformed multipart boundary line");
        at += 2;
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with it and stays out of the part.
        auto next = body.find("\r\n" + delimiter, at);
        if (next == std::string::npos) return std::unexpected("multipart body ends inside a part");
        auto part = parse_part(body.substr(at, next - at));
        if (!part) return std::unexpected(part.error());
        parts.push_back(std::move(*part));
        // Steps over that line break to the delimiter's dashes, where the top of the loop expects
        // to be. With boundary X and the break at 15, at becomes 17 and then 20, just behind
        // "--X".
        at = next + 2;
    }
}

}  // namespace plinthwick::backend
