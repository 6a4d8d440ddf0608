#include "document_text.hpp"

#include "zip_entry.hpp"

#include <common/fd_io.hpp>
#include <common/utf8_text.hpp>
#include <env/child_process.hpp>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>

namespace plinthwick::backend {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view pdf_type = "application/pdf";
constexpr std::string_view docx_type = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
// The body of a Word document unpacks to far more than its text: markup
// around every run. Past this it is no document the analysis can take.
constexpr std::size_t max_body_xml = 64 * 1024 * 1024;
// Text far beyond what one analysis source may hold (500,000 characters).
constexpr std::size_t max_text_bytes = 8 * 1024 * 1024;
constexpr auto pdf_time_limit = 30s;

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

DocumentError text_too_large() {
    return {"text_too_large", "The document holds more text than an analysis can take"};
}

// WordprocessingML ------------------------------------------------------------

void append_code_point(std::string& out, std::uint32_t code) {
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) code = 0xfffd;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xc0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    }
}

// XML character data with its entity and character references resolved; an
// unknown reference stays as written.
void append_character_data(std::string& out, std::string_view data) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> named{
        {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}}};
    while (!data.empty()) {
        auto amp = data.find('&');
        out.append(data.substr(0, amp));
        if (amp == std::string_view::npos) return;
        data.remove_prefix(amp);
        auto semi = data.find(';');
        std::string_view name = semi == std::string_view::npos ? std::string_view() : data.substr(1, semi - 1);
        bool resolved = false;
        if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            if (!digits.empty() && end && *end == '\0' && digits.size() <= 8) {
                append_code_point(out, static_cast<std::uint32_t>(code));
                resolved = true;
            }
        } else {
            for (const auto& [entity, character] : named) {
                if (name == entity) {
                    out.push_back(character);
                    resolved = true;
                }
            }
        }
        if (!resolved) {
            out.push_back('&');
            data.remove_prefix(1);
        } else {
            data.remove_prefix(semi + 1);
        }
    }
}

struct Tag {
    std::string_view name;
    bool closing = false;
    bool empty = false;
};

Tag tag_of(std::string_view inside) {
    Tag tag;
    if (inside.starts_with('/')) {
        tag.closing = true;
        inside.remove_prefix(1);
    }
    if (inside.ends_with('/')) {
        tag.empty = true;
        inside.remove_suffix(1);
    }
    auto end = inside.find_first_of(" \t\r\n");
    tag.name = inside.substr(0, end);
    return tag;
}

}  // namespace

DocumentError damaged_document(std::string_view detail) {
    return {"damaged_document", "The document is damaged or not of its stated kind: " + std::string(detail)};
}

std::string wordprocessing_text(std::string_view xml) {
    std::string text;
    bool in_text = false;
    std::size_t at = 0;
    while (at < xml.size()) {
        auto open = xml.find('<', at);
        if (in_text) append_character_data(text, xml.substr(at, open - at));
        if (open == std::string_view::npos) break;
        // Comments, processing instructions and declarations carry no text.
        std::string_view rest = xml.substr(open);
        std::string_view terminator = rest.starts_with("<!--") ? "-->" : rest.starts_with("<?") ? "?>" : ">";
        auto close = xml.find(terminator, open + 1);
        if (close == std::string_view::npos) break;
        if (terminator == ">") {
            Tag tag = tag_of(xml.substr(open + 1, close - open - 1));
            if (tag.name == "w:t") {
                in_text = !tag.closing && !tag.empty;
            } else if (!tag.closing && (tag.name == "w:tab" || tag.name == "w:ptab")) {
                text.push_back('\t');
            } else if (!tag.closing && (tag.name == "w:br" || tag.name == "w:cr")) {
                text.push_back('\n');
            } else if (tag.name == "w:p" && (tag.closing || tag.empty)) {
                text.push_back('\n');
            }
        }
        at = close + terminator.size();
    }
    return unicode::replace_invalid_utf8(text);
}

std::expected<std::string, DocumentError> docx_text(std::string_view bytes) {
    auto body = read_zip_entry(bytes, "word/document.xml", max_body_xml);
    if (!body) {
        switch (body.error()) {
            case ZipFailure::not_an_archive:
                return std::unexpected(damaged_document("not a ZIP archive"));
            case ZipFailure::missing:
                return std::unexpected(damaged_document("no word/document.xml"));
            case ZipFailure::unsupported:
                return std::unexpected(damaged_document("encrypted or of an unsupported packing"));
            case ZipFailure::too_large:
                return std::unexpected(text_too_large());
            case ZipFailure::corrupt:
                return std::unexpected(damaged_document("its body does not unpack"));
        }
    }
    std::string text = wordprocessing_text(*body);
    if (text.size() > max_text_bytes) return std::unexpected(text_too_large());
    return text;
}

// PDF -------------------------------------------------------------------------

namespace {

// A private folder for the one file pdftotext reads, removed with it.
class ScratchFile {
public:
    static std::expected<ScratchFile, DocumentError> holding(std::string_view bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "plinthwick-document-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return std::unexpected(DocumentError{"conversion_unavailable", "No scratch folder for the document"});
        ScratchFile file(pattern);
        int fd = ::open(file.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || !write_all(fd, bytes)) {
            if (fd >= 0) ::close(fd);
            return std::unexpected(DocumentError{"conversion_unavailable", "The document could not be stored"});
        }
        ::close(fd);
        return file;
    }

    ScratchFile(ScratchFile&& other) noexcept : folder_(std::move(other.folder_)) { other.folder_.clear(); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ScratchFile& operator=(ScratchFile&&) = delete;
    ~ScratchFile() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path path() const { return folder_ / "document.pdf"; }

private:
    explicit ScratchFile(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
};

}  // namespace

std::expected<std::string, DocumentError> pdf_text(std::string_view bytes) {
    // The header may follow a little leading junk, as readers allow.
    if (bytes.substr(0, 1024).find("%PDF-") == std::string_view::npos)
        return std::unexpected(damaged_document("no PDF header"));
    auto file = ScratchFile::holding(bytes);
    if (!file) return std::unexpected(file.error());
    auto run = env::command_output_bounded("pdftotext", {"-q", "-enc", "UTF-8", "-nopgbrk", file->path().string(), "-"},
                                           {.time = pdf_time_limit, .bytes = max_text_bytes});
    if (!run) {
        if (run.error() == "output limit") return std::unexpected(text_too_large());
        if (run.error() == "timeout") return std::unexpected(damaged_document("its text could not be read in time"));
        return std::unexpected(
            DocumentError{"conversion_unavailable", "pdftotext could not be started: " + run.error()});
    }
    if (run->status != 0) return std::unexpected(damaged_document("pdftotext could not read it"));
    return unicode::replace_invalid_utf8(run->out);
}

// Dispatch --------------------------------------------------------------------

std::expected<DocumentKind, DocumentError> document_kind_of(std::string_view mime_type, std::string_view filename) {
    std::string type = lower(mime_type.substr(0, mime_type.find(';')));
    std::string name = lower(filename);
    if (type == pdf_type || (type.empty() && name.ends_with(".pdf"))) return DocumentKind::pdf;
    if (type == docx_type || (type.empty() && name.ends_with(".docx"))) return DocumentKind::docx;
    return std::unexpected(DocumentError{"unsupported_format", "Only PDF and Word (.docx) documents are converted"});
}

std::expected<std::string, DocumentError> document_text(DocumentKind kind, std::string_view bytes) {
    if (bytes.size() > document_max_bytes)
        return std::unexpected(DocumentError{"document_too_large", "Documents may be at most 5 MB"});
    return kind == DocumentKind::pdf ? pdf_text(bytes) : docx_text(bytes);
}

}  // namespace plinthwick::backend
