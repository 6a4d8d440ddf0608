// The documents read by outside programs: PDF (poppler's pdftotext and
// pdfimages) and Word 97-2003 (antiword). Each program gets an argument
// list, a private copy of the document, a time limit and an output cap.
#include "document_text.hpp"

#include <common/fd_io.hpp>
#include <common/utf8_text.hpp>
#include <env/child_process.hpp>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace plinthwick::backend {
namespace {

using namespace std::chrono_literals;

constexpr auto program_time_limit = 30s;
constexpr std::size_t max_image_list_bytes = 4 * 1024 * 1024;
// What pdfimages may write to the scratch folder in one run, judged from
// its list before anything is written; each file is also capped by the
// system, in case an estimate falls short.
constexpr std::size_t max_extracted_bytes = 64 * 1024 * 1024;
constexpr std::size_t max_extracted_file = 12 * 1024 * 1024;

// A private folder holding the one document a program reads, removed with
// all the program wrote there.
class ScratchFolder {
public:
    static std::expected<ScratchFolder, DocumentError> holding(std::string_view bytes, std::string filename) {
        std::string pattern = (std::filesystem::temp_directory_path() / "plinthwick-document-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return std::unexpected(DocumentError{"conversion_unavailable", "No scratch folder for the document"});
        ScratchFolder folder(pattern, std::move(filename));
        int fd = ::open(folder.document().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || !write_all(fd, bytes)) {
            if (fd >= 0) ::close(fd);
            return std::unexpected(DocumentError{"conversion_unavailable", "The document could not be stored"});
        }
        ::close(fd);
        return folder;
    }

    ScratchFolder(ScratchFolder&& other) noexcept
        : folder_(std::move(other.folder_)), filename_(std::move(other.filename_)) {
        other.folder_.clear();
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    const std::filesystem::path& path() const { return folder_; }
    std::filesystem::path document() const { return folder_ / filename_; }

private:
    ScratchFolder(std::filesystem::path folder, std::string filename)
        : folder_(std::move(folder)), filename_(std::move(filename)) {}
    std::filesystem::path folder_;
    std::string filename_;
};

// A program's stdout as text, or the refusal its failure means.
std::expected<std::string, DocumentError> program_text(const std::string& program,
                                                       const std::vector<std::string>& args) {
    auto run =
        env::command_output_bounded(program, args, {.time = program_time_limit, .bytes = max_document_text_bytes});
    if (!run) {
        if (run.error() == "output limit") return std::unexpected(text_too_large());
        if (run.error() == "timeout") return std::unexpected(damaged_document("its text could not be read in time"));
        return std::unexpected(
            DocumentError{"conversion_unavailable", program + " could not be started: " + run.error()});
    }
    if (run->status != 0) return std::unexpected(damaged_document(program + " could not read it"));
    return unicode::replace_invalid_utf8(run->out);
}

// PDF images -----------------------------------------------------------------

// One row of `pdfimages -list`.
struct ListedImage {
    int page = 0;
    bool picture = false;      // an image, not a mask drawn with one
    std::size_t estimate = 0;  // bytes the file it is written to may take
};

std::optional<std::size_t> listed_size(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    std::string_view unit(end, text.data() + text.size() - end);
    double scale = unit == "B" ? 1 : unit == "K" ? 1024 : unit == "M" ? 1024 * 1024 : unit == "G" ? 1 << 30 : 0;
    if (scale == 0) return std::nullopt;
    return static_cast<std::size_t>(value * scale * 1.05) + 1024;
}

// The rows of the list in the order the images are written; none when a
// row is not understood, so nothing is extracted on a guess.
std::optional<std::vector<ListedImage>> listed_images(std::string_view list) {
    std::vector<ListedImage> images;
    std::istringstream lines{std::string(list)};
    std::string line;
    for (int header = 0; header < 2 && std::getline(lines, line); ++header) {
    }
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string page, num, type, width, height, color, comp, bpc, enc, interp, object, id, xppi, yppi, size;
        if (!(fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >>
              id >> xppi >> yppi >> size))
            return std::nullopt;
        ListedImage image;
        try {
            image.page = std::stoi(page);
            double raw =
                std::stod(width) * std::stod(height) * std::stod(comp) * std::stod(bpc) / 8 + std::stod(height);
            auto stored = listed_size(size);
            if (!stored) return std::nullopt;
            image.estimate = enc == "jpeg" ? *stored : static_cast<std::size_t>(raw * 1.01) + 4096;
        } catch (const std::exception&) {
            return std::nullopt;
        }
        image.picture = type == "image";
        images.push_back(image);
    }
    return images;
}

// The pages to extract: from the first page with a picture, page by page,
// while every file stays under its cap and all of them under the folder's.
struct ExtractionPlan {
    int first_page = 0;
    int last_page = 0;
    std::size_t first_row = 0;  // the list row of the run's first written image
    bool complete = true;       // every listed picture is inside the range
};

std::optional<ExtractionPlan> extraction_plan(const std::vector<ListedImage>& rows) {
    auto first = std::ranges::find_if(rows, &ListedImage::picture);
    if (first == rows.end()) return std::nullopt;
    ExtractionPlan plan{first->page, 0, 0, true};
    plan.first_row = static_cast<std::size_t>(std::ranges::find(rows, first->page, &ListedImage::page) - rows.begin());
    std::size_t total = 0;
    std::size_t pictures = 0;
    for (std::size_t at = plan.first_row; at < rows.size();) {
        int page = rows[at].page;
        std::size_t end = at, page_total = 0, page_pictures = 0;
        bool fits = true;
        for (; end < rows.size() && rows[end].page == page; ++end) {
            fits = fits && rows[end].estimate <= max_extracted_file;
            page_total += rows[end].estimate;
            page_pictures += rows[end].picture ? 1 : 0;
        }
        if (!fits || total + page_total > max_extracted_bytes || pictures + page_pictures > max_document_images) {
            plan.complete = std::none_of(rows.begin() + static_cast<long>(at), rows.end(),
                                         [](const ListedImage& row) { return row.picture; });
            break;
        }
        total += page_total;
        pictures += page_pictures;
        if (page_pictures) plan.last_page = page;
        at = end;
    }
    return plan.last_page ? std::optional(plan) : std::nullopt;
}

// The list row of a file pdfimages wrote as "img-<page>-<number>.<ext>".
std::optional<std::size_t> row_of_file(const std::string& name, const ExtractionPlan& plan, int& page) {
    int number = 0;
    if (std::sscanf(name.c_str(), "img-%d-%d.", &page, &number) != 2 || number < 0) return std::nullopt;
    return plan.first_row + static_cast<std::size_t>(number);
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pictures of the PDF's pages, PNG (or JPEG where the PDF holds one).
// A failure here leaves the images out and says so; the text stands.
ImageCollection pdf_images(const ScratchFolder& folder) {
    ImageCollection images;
    std::string document = folder.document().string();
    auto list = env::command_output_bounded("pdfimages", {"-list", document},
                                            {.time = program_time_limit, .bytes = max_image_list_bytes});
    auto rows = list && list->status == 0 ? listed_images(list->out) : std::nullopt;
    if (!rows) {
        images.mark_truncated();
        return images;
    }
    auto plan = extraction_plan(*rows);
    if (!plan) {
        if (std::ranges::any_of(*rows, &ListedImage::picture)) images.mark_truncated();
        return images;
    }
    auto run =
        env::command_output_bounded("prlimit",
                                    {"--fsize=" + std::to_string(max_extracted_file), "pdfimages", "-png", "-j", "-p",
                                     "-f", std::to_string(plan->first_page), "-l", std::to_string(plan->last_page),
                                     document, (folder.path() / "img").string()},
                                    {.time = program_time_limit, .bytes = max_image_list_bytes});
    if (!run || run->status != 0) {
        images.mark_truncated();
        return images;
    }
    std::map<std::size_t, std::filesystem::path> written;  // in the list's order, so refs are stable
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        int page = 0;
        auto row = row_of_file(entry.path().filename().string(), *plan, page);
        if (row && *row < rows->size() && (*rows)[*row].page == page && (*rows)[*row].picture)
            written.emplace(*row, entry.path());
    }
    for (const auto& [row, path] : written) {
        std::error_code error;
        auto size = std::filesystem::file_size(path, error);
        if (error || !images.fits(size)) {
            images.mark_truncated();
            break;
        }
        images.add(file_bytes(path), (*rows)[row].page);
    }
    if (!plan->complete) images.mark_truncated();
    return images;
}

// The pages' texts, each followed by the pictures drawn on it.
std::string text_with_pictures(std::string_view pages, const std::vector<DocumentImage>& images) {
    std::string text;
    int page = 0;
    auto cite_pictures_of = [&](int number) {
        bool first = true;
        for (const auto& image : images) {
            if (image.page != number) continue;
            if (first && !text.empty() && !text.ends_with('\n')) text.push_back('\n');
            first = false;
            text += image_markdown(image.ref, image.ref) + "\n";
        }
    };
    while (!pages.empty()) {
        auto feed = pages.find('\f');
        text.append(pages.substr(0, feed));
        cite_pictures_of(++page);
        pages.remove_prefix(feed == std::string_view::npos ? pages.size() : feed + 1);
    }
    for (const auto& image : images)  // pictures of pages the text did not reach
        if (image.page > page) text += image_markdown(image.ref, image.ref) + "\n";
    return text;
}

}  // namespace

std::expected<ConvertedDocument, DocumentError> pdf_document(std::string_view bytes) {
    // The header may follow a little leading junk, as readers allow.
    if (bytes.substr(0, 1024).find("%PDF-") == std::string_view::npos)
        return std::unexpected(damaged_document("no PDF header"));
    auto folder = ScratchFolder::holding(bytes, "document.pdf");
    if (!folder) return std::unexpected(folder.error());
    // Pages end with a form feed, so each page's pictures can follow it.
    auto pages = program_text("pdftotext", {"-q", "-enc", "UTF-8", folder->document().string(), "-"});
    if (!pages) return std::unexpected(pages.error());
    ImageCollection collected = pdf_images(*folder);
    bool truncated = collected.truncated();
    auto images = std::move(collected).take();
    std::string text = text_with_pictures(*pages, images);
    if (text.size() > max_document_text_bytes) return std::unexpected(text_too_large());
    return ConvertedDocument{std::move(text), std::move(images), truncated};
}

std::expected<ConvertedDocument, DocumentError> doc_document(std::string_view bytes) {
    // Word 97-2003 documents are OLE compound files.
    if (!bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return std::unexpected(damaged_document("not a Word 97-2003 document"));
    auto folder = ScratchFolder::holding(bytes, "document.doc");
    if (!folder) return std::unexpected(folder.error());
    auto text = program_text("antiword", {"-m", "UTF-8.txt", "-w", "0", folder->document().string()});
    if (!text) return std::unexpected(text.error());
    return ConvertedDocument{std::move(*text), {}, false};
}

}  // namespace plinthwick::backend
