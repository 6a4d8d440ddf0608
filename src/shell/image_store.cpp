/*
 * Holds page images in a map from id to pixbuf and window label: keep takes over the reference,
 * find lends it, and erasing an entry by id or by window releases it.
 */
#include "shell/image_store.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace plinthwick::shell {

std::uint64_t ImageStore::keep(GObjectPtr<GdkPixbuf> pixbuf, std::string window_label) {
    auto id = ids_.take();
    images_.emplace(id, Image{std::move(pixbuf), std::move(window_label)});
    return id;
}

GdkPixbuf* ImageStore::find(std::uint64_t id) const {
    auto found = images_.find(id);
    return found == images_.end() ? nullptr : found->second.pixbuf.get();
}

void ImageStore::close_window(std::string_view window_label) {
    std::erase_if(images_, [&](const auto& entry) { return entry.second.window_label == window_label; });
}

}  // namespace plinthwick::shell
