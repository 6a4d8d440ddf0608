#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "shell/gobject_ptr.hpp"
#include "shell/operation_table.hpp"
#include "shell/resource_ids.hpp"

typedef struct _GdkPixbuf GdkPixbuf;

namespace plinthwick::shell {

// The images pages built (image.*), as RGBA pixbufs by resource id, each with
// the label of the window whose page built it: they go with that window.
// Main thread only.
class ImageStore {
public:
    explicit ImageStore(ResourceIds& ids) : ids_(ids) {}

    // image.*: a page's images built from pixels, encoded bytes or a file.
    void register_operations(OperationTable& operations);

    std::uint64_t keep(GObjectPtr<GdkPixbuf> pixbuf, std::string window_label);
    // Null when there is no such image.
    GdkPixbuf* find(std::uint64_t id) const;
    // False when there is no such image.
    bool close(std::uint64_t id) { return images_.erase(id) > 0; }
    void close_window(std::string_view window_label);
    void close_all() { images_.clear(); }

private:
    struct Image {
        GObjectPtr<GdkPixbuf> pixbuf;
        std::string window_label;
    };
    ResourceIds& ids_;
    std::map<std::uint64_t, Image> images_;
};

}  // namespace plinthwick::shell
