/*
 * Checks that an asset table built from Brotli-compressed files finds the right file for a request
 * path, gives back its original bytes and names its content type. The fixture compresses a handful
 * of small pages and one long script at run time, in place of the assets embedded in the program.
 * Each table is declared after its fixture, so the fixture's buffers outlive it.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "shell/assets.hpp"

namespace plinthwick::shell {
namespace {

std::vector<std::uint8_t> compress(const std::string& text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    // `size` goes in as the room in `out` and comes back as the number of bytes written, which the
    // resize below relies on.
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

struct Fixture {
    std::vector<std::pair<std::string, std::string>> files = {
        {"/index.html", "<html>page</html>"},
        {"/call-window.html", "<html data-plinthwick-call-window></html>"},
        {"/assets/index-p0yuzH7R.js", std::string(100000, 'x') + "console.log(1)"},
        {"/docs/index.html", "docs"},
        {"/empty.txt", ""},
    };
    std::vector<std::vector<std::uint8_t>> compressed;
    std::vector<EmbeddedAsset> assets;

    Fixture() {
        for (const auto& [path, text] : files) compressed.push_back(compress(text));
        // Index i ties a path to the compressed form of the same file and to its length before
        // compression.
        for (std::size_t i = 0; i < files.size(); ++i) {
            assets.push_back({files[i].first, compressed[i], files[i].second.size()});
        }
    }
};

TEST(AssetTableTest, ServesByPathThenHtmlThenIndexThenTheSinglePage) {
    Fixture fixture;
    AssetTable table(fixture.assets);
    struct Case {
        const char* request;
        const char* served;
    };
    // "/docs" reaches the folder's index.html, while "/docs/" with its trailing slash falls back
    // to the single page.
    for (auto [request, served] :
         {Case{"/", "/index.html"}, Case{"", "/index.html"}, Case{"/desktop-avatar", "/index.html"},
          Case{"/call-window", "/call-window.html"}, Case{"/docs", "/docs/index.html"}, Case{"/docs/", "/index.html"},
          Case{"/assets/index-p0yuzH7R.js", "/assets/index-p0yuzH7R.js"}, Case{"/empty.txt", "/empty.txt"}}) {
        auto asset = table.serve(request);
        ASSERT_TRUE(asset) << request;
        EXPECT_EQ(asset->path, served) << request;
    }
    // The script is 100014 bytes long and nearly all one letter, so it compresses to very little;
    // comparing the full text shows that nothing is cut off when it is expanded.
    auto script = table.serve("/assets/index-p0yuzH7R.js");
    EXPECT_EQ(std::string(script->bytes.begin(), script->bytes.end()), fixture.files[2].second);
    EXPECT_EQ(script->content_type, "text/javascript");
}

TEST(AssetTableTest, WithoutTheSinglePageAnUnknownPathIsNotFound) {
    Fixture fixture;
    // The first entry is /index.html, the fallback for unknown paths; exact paths must still be
    // found without it.
    fixture.assets.erase(fixture.assets.begin());
    AssetTable table(fixture.assets);
    EXPECT_FALSE(table.serve("/desktop-avatar"));
    EXPECT_TRUE(table.serve("/call-window.html"));
}

// The extension is matched without regard to case (.CSS), and a name that merely starts with a dot
// counts as having none.
TEST(AssetTableTest, ContentTypeFollowsTheExtension) {
    for (auto [path, type] : std::vector<std::pair<const char*, const char*>>{
             {"/index.html", "text/html"},
             {"/a/b.CSS", "text/css"},
             {"/models/mug.glb", "model/gltf-binary"},
             {"/audio/office-fighter/punch.wav", "audio/wav"},
             {"/logo.svg", "image/svg+xml"},
             {"/images/office-alive.webp", "image/webp"},
             {"/.DS_Store", "application/octet-stream"},
             {"/LICENSE", "application/octet-stream"},
         }) {
        EXPECT_EQ(content_type_for(path), type) << path;
    }
}

}  // namespace
}  // namespace plinthwick::shell
