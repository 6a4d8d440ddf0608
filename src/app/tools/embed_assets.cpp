// Build step: compresses every file of the built web UI with Brotli into one
// blob and writes the C++ source of the asset table that points into it.
//   plinthwick_embed_assets <web folder> <output .cpp> <output blob>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool compress(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) {
    output.resize(BrotliEncoderMaxCompressedSize(input.size()) + 64);
    std::size_t size = output.size();
    bool ok = BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(), input.data(), &size,
                                    output.data());
    output.resize(size);
    return ok;
}

// A C++ string literal for any bytes.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <web folder> <output .cpp> <output blob>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    if (!fs::exists(root / "index.html")) {
        std::fprintf(stderr, "%s/index.html is missing: build the web UI first (scripts/build does it)\n", argv[1]);
        return 1;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::ranges::sort(files);

    std::ofstream blob(argv[3], std::ios::binary);
    std::ostringstream table;
    std::uint64_t offset = 0, packed = 0, unpacked = 0;
    for (const auto& file : files) {
        auto bytes = read_file(file);
        std::vector<std::uint8_t> compressed;
        if (!compress(bytes, compressed)) {
            std::fprintf(stderr, "cannot compress %s\n", file.c_str());
            return 1;
        }
        blob.write(reinterpret_cast<const char*>(compressed.data()), static_cast<std::streamsize>(compressed.size()));
        auto url_path = "/" + fs::relative(file, root).generic_string();
        table << "        {" << literal(url_path) << ", {blob + " << offset << ", " << compressed.size() << "}, "
              << bytes.size() << "},\n";
        offset += compressed.size();
        packed += compressed.size();
        unpacked += bytes.size();
    }
    blob.close();
    if (!blob) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }

    std::ofstream source(argv[2]);
    source << "// Generated from the built web UI by plinthwick_embed_assets; do not edit.\n"
           << "#include \"app/embedded_assets.hpp\"\n\n"
           << "extern \"C\" const std::uint8_t plinthwick_embedded_asset_blob[];\n"
           << "__asm__(\".section .rodata\\n.balign 16\\n.global plinthwick_embedded_asset_blob\\n"
           << ".hidden plinthwick_embedded_asset_blob\\nplinthwick_embedded_asset_blob:\\n.incbin \"\n        "
           << literal(literal(fs::absolute(argv[3]).string())) << "\n        \"\\n.byte 0\\n.previous\\n\");\n\n"
           << "namespace plinthwick::app {\n\n"
           << "std::span<const shell::EmbeddedAsset> embedded_assets() {\n"
           << "    static const std::uint8_t* const blob = plinthwick_embedded_asset_blob;\n"
           << "    static const shell::EmbeddedAsset assets[] = {\n"
           << table.str() << "    };\n"
           << "    return assets;\n"
           << "}\n\n"
           << "}  // namespace plinthwick::app\n";
    source.close();
    if (!source) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("embedded %zu web files: %llu bytes, %llu compressed\n", files.size(),
                static_cast<unsigned long long>(unpacked), static_cast<unsigned long long>(packed));
    return 0;
}
