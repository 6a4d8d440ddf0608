#pragma once

#include "document_images.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plinthwick::backend {

// The readable text of an uploaded project document (PDF, Word .docx or
// Word 97 .doc) and the pictures it shows, for the analysis of a project.
// Nothing in a document is ever run: a PDF is read by poppler's pdftotext
// and pdfimages, a .doc by antiword, a .docx by unpacking its XML here.

inline constexpr std::size_t document_max_bytes = 5 * 1024 * 1024;
// Text far beyond what one analysis source may hold (500,000 characters).
inline constexpr std::size_t max_document_text_bytes = 8 * 1024 * 1024;

// A refusal with a stable code beside its text, so that the web UI can say
// it in the user's language.
struct DocumentError {
    std::string code;  // "unsupported_format", "document_too_large", "damaged_document",
                       // "text_too_large", "conversion_unavailable"
    std::string message;
};

struct ConvertedDocument {
    std::string text;  // UTF-8, each image cited where it stood
    std::vector<DocumentImage> images;
    bool images_truncated = false;  // some images were left out by the caps
};

enum class DocumentKind { pdf, docx, doc };

// The kind a file claims by its type, else by its extension; none for any
// other file.
std::expected<DocumentKind, DocumentError> document_kind_of(std::string_view mime_type, std::string_view filename);

// The document's text (empty when it holds none) and images, or why not.
std::expected<ConvertedDocument, DocumentError> convert_document(DocumentKind kind, std::string_view bytes);

// The parts, exposed for their tests.
std::expected<ConvertedDocument, DocumentError> docx_document(std::string_view bytes);
std::expected<ConvertedDocument, DocumentError> pdf_document(std::string_view bytes);
// Word 97-2003 documents: their text only, images are not taken out.
std::expected<ConvertedDocument, DocumentError> doc_document(std::string_view bytes);

// The text a picture leaves in the body, given its relationship id and its
// description (empty when it has none).
using PictureMarker = std::function<std::string(std::string_view relationship, std::string_view description)>;
// The text of a WordprocessingML body: runs' text, tabs, breaks, one line
// per paragraph, and each picture's marker where it stands.
std::string wordprocessing_text(std::string_view xml, const PictureMarker& picture = {});

DocumentError damaged_document(std::string_view detail);
DocumentError text_too_large();

}  // namespace plinthwick::backend
