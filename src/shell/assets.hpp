#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plinthwick::shell {

// One file of the built web UI, Brotli-compressed, in read-only data of the
// executable.
struct EmbeddedAsset {
    std::string_view path;  // "/index.html"
    std::span<const std::uint8_t> compressed;
    std::size_t size;  // unpacked bytes
};

struct ServedAsset {
    std::string path;
    std::string content_type;
    std::vector<std::uint8_t> bytes;
};

// The embedded asset table, keyed by path.
class AssetTable {
public:
    explicit AssetTable(std::span<const EmbeddedAsset> assets);

    // The lookup of the application's origin: the path itself, then with
    // ".html", then with "/index.html", and finally "/index.html", so that
    // every client-side route loads the single page. Nothing when not even
    // the page exists, or when the data does not decompress.
    std::optional<ServedAsset> serve(std::string_view request_path) const;

    std::size_t size() const { return by_path_.size(); }

private:
    const EmbeddedAsset* find(const std::string& path) const;

    std::unordered_map<std::string_view, const EmbeddedAsset*> by_path_;
};

// The content type of a file by its extension.
std::string content_type_for(std::string_view path);

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data, std::size_t size);

}  // namespace plinthwick::shell
