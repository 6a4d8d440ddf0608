#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace plinthwick::backend {

// The readable text of an uploaded project document (PDF or Word .docx),
// for the analysis of a project. Nothing in a document is ever run: a PDF
// is read by poppler's pdftotext, a .docx by unpacking its XML here.

inline constexpr std::size_t document_max_bytes = 5 * 1024 * 1024;

// A refusal with a stable code beside its text, so that the web UI can say
// it in the user's language.
struct DocumentError {
    std::string code;  // "unsupported_format", "document_too_large", "damaged_document",
                       // "text_too_large", "conversion_unavailable"
    std::string message;
};

enum class DocumentKind { pdf, docx };

// The kind a file claims by its type, else by its extension; none for any
// other file.
std::expected<DocumentKind, DocumentError> document_kind_of(std::string_view mime_type, std::string_view filename);

// The document's text as UTF-8 (empty when it holds none), or why not.
std::expected<std::string, DocumentError> document_text(DocumentKind kind, std::string_view bytes);

// The parts, exposed for their tests.
std::expected<std::string, DocumentError> docx_text(std::string_view bytes);
std::expected<std::string, DocumentError> pdf_text(std::string_view bytes);
// The text of a WordprocessingML body: runs' text, tabs, breaks, one line per paragraph.
std::string wordprocessing_text(std::string_view xml);

DocumentError damaged_document(std::string_view detail);

}  // namespace plinthwick::backend
