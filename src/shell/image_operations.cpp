// Images built by a page (image.new, image.fromBytes, image.fromPath), kept
// as RGBA pixbufs by resource id until resources.close or their window goes.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <limits>
#include <vector>

#include "shell/image_store.hpp"
#include "shell/shell_window.hpp"

namespace plinthwick::shell {

namespace {

using Result = std::expected<Json, std::string>;

// Large enough for any icon or picture a page hands over, small enough that
// width * height * 4 stays far from overflowing.
constexpr int max_side = 16384;

// Copies a JSON list of numbers into bytes. A value outside 0 to 255 (256, say) throws with the
// key's name instead of being cut down to a byte; the callers here do not catch it, so it leaves
// the operation as an exception.
std::vector<guint8> read_bytes(const Json& values, const char* key) {
    std::vector<guint8> bytes;
    bytes.reserve(values.size());
    for (const auto& value : values) {
        auto byte = value.get<int>();
        if (byte < 0 || byte > 255) throw std::out_of_range(std::string(key) + ": ogni valore va da 0 a 255");
        bytes.push_back(static_cast<guint8>(byte));
    }
    return bytes;
}

// Every image is kept with an alpha channel, so rgba answers four bytes a pixel.
GdkPixbuf* with_alpha(GdkPixbuf* pixbuf) {
    // Returns a new pixbuf the caller must release; the one passed in stays with whoever owned it.
    // FALSE means no colour is turned transparent, so the three zeros are unused.
    return gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
}

std::expected<GdkPixbuf*, std::string> from_rgba(const Json& args) {
    auto width = args.at("width").get<int>();
    auto height = args.at("height").get<int>();
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) {
        return std::unexpected(std::string("Dimensioni dell'immagine non valide."));
    }
    auto bytes = read_bytes(args.at("rgba"), "rgba");
    // A 2 × 3 image needs 2 * 3 * 4 = 24 bytes. The length must match before the pixbuf is made,
    // because rows are later read from this buffer by width and height alone.
    if (bytes.size() != static_cast<std::size_t>(width) * height * 4) {
        return std::unexpected(std::string("rgba deve avere 4 byte per pixel (larghezza × altezza × 4)."));
    }
    // g_bytes_new copies the pixels, so they outlive the vector, and the pixbuf takes its own
    // reference to them, so data can be released here. Rows are packed without padding: width * 4.
    g_autoptr(GBytes) data = g_bytes_new(bytes.data(), bytes.size());
    return gdk_pixbuf_new_from_bytes(data, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4);
}

std::expected<GdkPixbuf*, std::string> from_bytes(const Json& args) {
    auto bytes = read_bytes(args.at("bytes"), "bytes");
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    g_autoptr(GError) error = nullptr;
    // Closing tells the loader that no more data follows, so an image cut short can show up here
    // as an error.
    bool ok =
        gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) && gdk_pixbuf_loader_close(loader, &error);
    // Owned by the loader.
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (!pixbuf) {
        if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
        return std::unexpected("Immagine non leggibile: " +
                               std::string(error ? error->message : "formato non riconosciuto"));
    }
    // The loader's pixbuf goes with the loader at the end of this function; the copy made here is
    // what the caller owns.
    return with_alpha(pixbuf);
}

std::expected<GdkPixbuf*, std::string> from_path(const Json& args) {
    auto path = args.at("path").get<std::string>();
    std::error_code error;
    // With the error code, a path that cannot be examined answers false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::unexpected("Il file " + path + " non esiste o non è un file.");
    }
    g_autoptr(GError) load_error = nullptr;
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &load_error);
    if (!pixbuf) {
        return std::unexpected("Immagine non leggibile: " +
                               std::string(load_error ? load_error->message : "formato non riconosciuto"));
    }
    return with_alpha(pixbuf);
}

Json rgba_of(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    Json bytes = Json::array();
    for (int row = 0; row < height; ++row) {
        // Rows may be padded, so each starts at row * stride, not row * width * 4; the padding is
        // left out of the answer.
        const guint8* line = pixels + static_cast<std::size_t>(row) * stride;
        for (int at = 0; at < width * 4; ++at) bytes.push_back(line[at]);
    }
    return bytes;
}

}  // namespace

void ImageStore::register_operations(OperationTable& operations) {
    // Takes over the new reference from the from_ functions and answers its id; an error passes
    // through and nothing is stored.
    auto keep = [this](ShellWindow& caller, std::expected<GdkPixbuf*, std::string> pixbuf) -> Result {
        if (!pixbuf) return std::unexpected(pixbuf.error());
        return Json(this->keep(adopt(*pixbuf), caller.label));
    };
    // The pixbuf found stays the store's: it is borrowed for the length of one operation and must
    // not be released.
    auto image = [this](const Json& args) -> std::expected<GdkPixbuf*, std::string> {
        GdkPixbuf* found = find(args.at("rid").get<std::uint64_t>());
        if (!found) return std::unexpected(std::string("Immagine inesistente."));
        return found;
    };
    operations.add("image.new",
                   [keep](ShellWindow& caller, const Json& args) -> Result { return keep(caller, from_rgba(args)); });
    operations.add("image.fromBytes",
                   [keep](ShellWindow& caller, const Json& args) -> Result { return keep(caller, from_bytes(args)); });
    operations.add("image.fromPath",
                   [keep](ShellWindow& caller, const Json& args) -> Result { return keep(caller, from_path(args)); });
    operations.add("image.size", [image](ShellWindow&, const Json& args) -> Result {
        auto pixbuf = image(args);
        if (!pixbuf) return std::unexpected(pixbuf.error());
        return Json{{"width", gdk_pixbuf_get_width(*pixbuf)}, {"height", gdk_pixbuf_get_height(*pixbuf)}};
    });
    operations.add("image.rgba", [image](ShellWindow&, const Json& args) -> Result {
        auto pixbuf = image(args);
        if (!pixbuf) return std::unexpected(pixbuf.error());
        return rgba_of(*pixbuf);
    });
}

}  // namespace plinthwick::shell
