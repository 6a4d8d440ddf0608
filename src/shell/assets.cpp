/*
 * Serves files compiled into the executable by request path. The table indexes the embedded
 * entries without copying them; a request is tried against a few candidate paths, and the first
 * hit is unpacked into fresh memory and labelled with a content type taken from its extension.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>

namespace plinthwick::shell {

AssetTable::AssetTable(std::span<const EmbeddedAsset> assets) {
    by_path_.reserve(assets.size());
    // Keys and values point into the given assets, which must outlive the table. If a path occurs
    // twice, the first entry is kept.
    for (const auto& asset : assets) by_path_.emplace(asset.path, &asset);
}

const EmbeddedAsset* AssetTable::find(const std::string& path) const {
    auto found = by_path_.find(path);
    return found == by_path_.end() ? nullptr : found->second;
}

std::optional<ServedAsset> AssetTable::serve(std::string_view request_path) const {
    std::string path(request_path);
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    // An empty path or one made only of slashes asks for the start page.
    if (path.empty()) path = "index.html";
    const std::string absolute = "/" + path;
    // A request for "settings" tries "/settings", "/settings.html", "/settings/index.html" and
    // then "/index.html".
    for (const auto& candidate : {absolute, absolute + ".html", absolute + "/index.html", std::string("/index.html")}) {
        const EmbeddedAsset* asset = find(candidate);
        if (!asset) continue;
        auto bytes = brotli_decompress(asset->compressed, asset->size);
        // A damaged entry ends the lookup; the page is not served in its place.
        if (!bytes) return std::nullopt;
        return ServedAsset{candidate, content_type_for(candidate), std::move(*bytes)};
    }
    return std::nullopt;
}

std::string content_type_for(std::string_view path) {
    static const std::unordered_map<std::string_view, std::string_view> types = {
        {"html", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"avif", "image/avif"},
        {"ico", "image/vnd.microsoft.icon"},
        {"wasm", "application/wasm"},
        {"glb", "model/gltf-binary"},
        {"gltf", "model/gltf+json"},
        {"wav", "audio/wav"},
        {"mp3", "audio/mpeg"},
        {"ogg", "audio/ogg"},
        {"txt", "text/plain"},
        {"md", "text/markdown"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
    };
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    // Only the last path segment is searched, so a dot in a directory name is no extension. A
    // leading dot does not count either: ".env" gets the generic type.
    if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
    std::string extension(name.substr(dot + 1));
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    auto found = types.find(extension);
    return found == types.end() ? "application/octet-stream" : std::string(found->second);
}

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    std::size_t decoded = size;
    auto result = BrotliDecoderDecompress(data.size(), data.data(), &decoded, out.data());
    // `decoded` goes in as the capacity and comes out as the bytes written. A stream shorter than
    // the declared size is refused too, so no zero padding is passed on.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) return std::nullopt;
    return out;
}

}  // namespace plinthwick::shell
