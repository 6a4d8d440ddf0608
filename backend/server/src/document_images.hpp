#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plinthwick::backend {

// A picture taken out of a project document, cited in the document's text
// as "![alt](plinthwick-resource:<ref>)" where it stood.
struct DocumentImage {
    std::string data;       // the image file's bytes
    std::string mime_type;  // image/png, image/jpeg, image/gif or image/webp
    std::optional<int> page;
    int width = 0;
    int height = 0;
    std::string ref;
};

// What a browser shows and the analysis can cite; other formats are skipped.
struct ImageHeader {
    std::string mime_type;
    int width = 0;
    int height = 0;
};

// The format and pixel size an image file's header states, or none when
// it is no PNG, JPEG, GIF or WebP or its header is cut.
std::optional<ImageHeader> image_header(std::string_view bytes);

// One answer carries at most this many images, of at most this many bytes
// each (a project resource's limit) and together.
inline constexpr std::size_t max_document_images = 60;
inline constexpr std::size_t max_document_image_bytes = 10 * 1024 * 1024;
inline constexpr std::size_t max_document_images_total = 24 * 1024 * 1024;

// Keeps images while they fit the caps; the first that does not ends the
// list, and the answer then says that images were left out.
class ImageCollection {
public:
    // Whether an image of this size still fits (without taking it).
    bool fits(std::size_t bytes) const;
    // Takes the image when its header is known and it fits; its ref, or none.
    std::optional<std::string> add(std::string data, std::optional<int> page);
    void mark_truncated() { truncated_ = true; }
    bool truncated() const { return truncated_; }
    std::vector<DocumentImage> take() && { return std::move(images_); }

private:
    std::vector<DocumentImage> images_;
    std::size_t total_ = 0;
    bool truncated_ = false;
};

// The Markdown that cites an image where it stood in the text.
std::string image_markdown(std::string_view alt, std::string_view ref);

}  // namespace plinthwick::backend
