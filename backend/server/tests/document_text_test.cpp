/*
 * Checks the conversion of docx, PDF and Word 97 documents to text with cited images, and with it
 * the reading of image headers, the choice of document kind and base64. The documents are built in
 * memory by helpers that stack up: docx_of wraps a body for zip_of, which packs with raw_deflate
 * and writes fields with put16 and put32. Builders that write offsets note each position before
 * appending there, so their order of steps matters. The tests compare text, image data and error
 * codes; reading Word 97 text needs antiword, and is skipped without it.
 */
#include "crypto.hpp"
#include "document_text.hpp"
#include "zip_entry.hpp"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

using namespace plinthwick::backend;

namespace {

// One entry for zip_of, with its data not yet packed. The flags are copied into both headers as
// given: 0x1 marks an entry as encrypted without encrypting anything.
struct ZipFile {
    std::string name;
    std::string data;
    bool deflate = true;
    std::uint16_t flags = 0;
};

// Low byte first, as ZIP has it. Bits above the 16th are dropped, so names and file counts have to
// fit.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8 & 0xff));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Packs without the zlib wrapper, as ZIP method 8 requires; the negative window bits match those
// read_zip_entry inflates with.
std::string raw_deflate(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the whole output, so one call with Z_FINISH is enough and
    // total_out gives the length to keep.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A ZIP archive as Word writes one: local headers, then the central directory.
std::string zip_of(const std::vector<ZipFile>& files) {
    std::string archive;
    std::string directory;
    for (const auto& file : files) {
        std::string packed = file.deflate ? raw_deflate(file.data) : file.data;
        // Taken over the unpacked data, since the reader compares it after unpacking.
        auto crc = crc32(0L, reinterpret_cast<const Bytef*>(file.data.data()), static_cast<uInt>(file.data.size()));
        // Noted before the local header is appended, because the directory entry has to point at
        // that header's first byte.
        std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
        // The 26 bytes that both headers share, from the version needed to the length of the extra
        // field. With the signature they make the 30 bytes of a local header; a directory entry
        // has another version field in between and more fields behind.
        auto common = [&](std::string& out) {
            put16(out, 20);
            put16(out, file.flags);
            put16(out, file.deflate ? 8 : 0);
            put32(out, 0);
            put32(out, static_cast<std::uint32_t>(crc));
            put32(out, static_cast<std::uint32_t>(packed.size()));
            put32(out, static_cast<std::uint32_t>(file.data.size()));
            put16(out, static_cast<std::uint32_t>(file.name.size()));
            put16(out, 0);
        };
        put32(archive, 0x04034b50);
        common(archive);
        archive += file.name + packed;
        put32(directory, 0x02014b50);
        put16(directory, 20);
        common(directory);
        // No comment, first disk and no attributes. These 10 bytes bring the local header's offset
        // to 4 + 2 + 26 + 10 = 42, where the reader looks for it.
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += file.name;
    }
    // Taken before the directory is appended, as the end record must say where it starts.
    std::uint32_t directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    // The count stands twice, for this disk and for the whole archive; read_zip_entry uses the
    // second, at offset 10.
    put16(archive, static_cast<std::uint32_t>(files.size()));
    put16(archive, static_cast<std::uint32_t>(files.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directory_offset);
    put16(archive, 0);
    return archive;
}

std::string docx_of(const std::string& body) {
    return zip_of({{"[Content_Types].xml", "<Types/>"},
                   {"word/document.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                    "wordprocessingml/2006/main\"><w:body>" +
                        body + "</w:body></w:document>"}});
}

// PNG stores its numbers high byte first, unlike the ZIP helpers above.
std::string big_endian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16 & 0xff), static_cast<char>(value >> 8 & 0xff),
            static_cast<char>(value & 0xff)};
}

// Keeps the zlib header and checksum, which PNG image data needs, unlike raw_deflate. The size
// goes in as the room available and comes back as the length used.
std::string zlib_of(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

std::string png_chunk(const std::string& type, const std::string& data) {
    // The checksum covers type and data together, while the length in front counts the data alone.
    std::string typed = type + data;
    auto crc = crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return big_endian32(static_cast<std::uint32_t>(data.size())) + typed +
           big_endian32(static_cast<std::uint32_t>(crc));
}

// A real grey PNG of the size, every pixel of the shade.
std::string png_of(std::uint32_t width, std::uint32_t height, unsigned char shade = 0x80) {
    // Width, height and five bytes: 8 bits a sample, grey, and zero for compression, filter and
    // interlace. The explicit length 5 keeps the zeros, at which a C string would end.
    std::string header = big_endian32(width) + big_endian32(height) + std::string("\x08\x00\x00\x00\x00", 5);
    std::string rows;
    // Every row starts with a filter byte, 0 for none, so a 3 x 2 picture has 2 * (1 + 3) = 8
    // bytes before packing.
    for (std::uint32_t y = 0; y < height; ++y) rows += '\0' + std::string(width, static_cast<char>(shade));
    return std::string("\x89PNG\r\n\x1a\n") + png_chunk("IHDR", header) + png_chunk("IDAT", zlib_of(rows)) +
           png_chunk("IEND", "");
}

// The markers of a baseline JPEG up to its frame header, which is all a
// reader of its size looks at.
std::string jpeg_of(std::uint16_t width, std::uint16_t height) {
    // The segment length 0x0010 counts its own two bytes, so what follows the marker is 16 bytes
    // long, the length given to the string.
    std::string jfif = "\xFF\xD8\xFF\xE0" + std::string("\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 16);
    // The frame length 0x11 is 17: two bytes for itself, one for the precision, four for the size
    // and ten for the three components. Height comes before width.
    std::string frame = std::string("\xFF\xC0\x00\x11\x08", 5) + static_cast<char>(height >> 8) +
                        static_cast<char>(height & 0xff) + static_cast<char>(width >> 8) +
                        static_cast<char>(width & 0xff) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return jfif + frame + "\xFF\xD9";
}

struct PdfImage {
    int width;
    int height;
    std::string colour_space;  // DeviceRGB or DeviceGray
};

// Lines go into PDF string literals unescaped, so they must hold no backslash and no unmatched
// parenthesis.
struct PdfPage {
    std::vector<std::string> lines;
    std::vector<PdfImage> images;
};

// A PDF whose pages show their lines and draw their images (raw samples),
// with a correct cross-reference table.
std::string pdf_of_pages(const std::vector<PdfPage>& pages) {
    // The element at index i becomes object i + 1. The second slot is reserved for the page tree,
    // filled in once all pages are known, so that pages can name it as 2 0 R and the font as 3 0 R
    // from the start.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (const auto& page : pages) {
        std::string content = "BT /F1 12 Tf 72 720 Td 14 TL\n";
        for (const auto& line : page.lines) content += "(" + line + ") Tj T*\n";
        content += "ET\n";
        std::string xobjects;
        for (std::size_t i = 0; i < page.images.size(); ++i) {
            const PdfImage& image = page.images[i];
            // One byte a sample, three samples a pixel for DeviceRGB and one otherwise: a 4 x 3
            // RGB image has 36 bytes.
            std::size_t samples = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                                  (image.colour_space == "DeviceRGB" ? 3 : 1);
            std::string data(samples, '\x40');
            objects.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                              std::to_string(image.height) + " /ColorSpace /" + image.colour_space +
                              " /BitsPerComponent 8 /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                              "\nendstream");
            std::string name = "/Im" + std::to_string(i);
            // Right after push_back the size of the list is the number of the object just added.
            xobjects += name + " " + std::to_string(objects.size()) + " 0 R ";
            // Draws each image 100 points square, 110 below the one before: at 500, then 390. The
            // cast keeps the sum signed, so a sixth image gets a negative position and not a
            // wrapped one.
            content +=
                "q 100 0 0 100 72 " + std::to_string(500 - 110 * static_cast<int>(i)) + " cm " + name + " Do Q\n";
        }
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        std::size_t content_object = objects.size();
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                          std::to_string(content_object) + " 0 R /Resources << /Font << /F1 3 0 R >> /XObject << " +
                          xobjects + ">> >> >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    // Fills the reserved slot, which has to happen before the offsets are taken, since its length
    // moves all later objects.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    // Entry 0 is the head of the free list and no real object, hence the + 1 here and in the
    // trailer's /Size.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        std::string number = std::to_string(offset);
        // A cross-reference entry is exactly 20 bytes: ten digits padded with zeros, then ten more
        // including the space before the line end. Readers find entries by that width.
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string pdf_of(const std::vector<std::string>& lines) {
    return pdf_of_pages({{lines, {}}});
}

// Writes little-endian over bytes that are already there. It does not grow the string, so at +
// bytes must lie within it.
void put_at(std::string& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xff);
}

// A Word 97 document as its smallest readable form: an OLE compound file
// (512-byte sectors, one FAT sector, no mini stream: both streams are 4 kB)
// whose WordDocument stream holds the file information block and the text
// as one 8-bit piece, and whose 1Table stream holds the piece table and a
// stylesheet of one empty style (antiword reads past a missing one).
std::string word97_of(const std::string& paragraphs) {
    constexpr std::uint32_t end_of_chain = 0xfffffffe, free_sector = 0xffffffff, no_stream = 0xffffffff;
    constexpr std::uint32_t text_at = 0x400;
    auto count = static_cast<std::uint32_t>(paragraphs.size());
    // 4096 is also the cutoff written into the header at 0x38: a smaller stream would have to live
    // in a mini stream.
    std::string body(4096, '\0');
    put_at(body, 0x00, 0xa5ec, 2);  // Word 97
    put_at(body, 0x02, 0x00c1, 2);
    put_at(body, 0x06, 0x0409, 2);  // English
    put_at(body, 0x0a, 0x0200, 2);  // the piece table is in 1Table
    put_at(body, 0x0c, 0x00bf, 2);
    put_at(body, 0x18, text_at, 4);  // where the text starts and ends
    put_at(body, 0x1c, text_at + count, 4);
    put_at(body, 0x20, 14, 2);
    put_at(body, 0x3e, 22, 2);
    put_at(body, 0x40, text_at + count, 4);
    put_at(body, 0x4c, count, 4);  // characters of the main text
    put_at(body, 0x98, 93, 2);
    // Swaps count bytes for count bytes, so the stream keeps its size as long as the text fits the
    // 3072 bytes after 0x400. Longer text would push the table out of its sectors.
    body.replace(text_at, count, paragraphs);
    std::string table(4096, '\0');
    std::string clx = "\x02";
    // After the type byte 2 come the length 16 and the two character positions 0 and count, then
    // the 8-byte piece descriptor: 2 * 4 + 8 = 16.
    for (std::uint32_t value : {16u, 0u, count}) clx += std::string(4, '\0'), put_at(clx, clx.size() - 4, value, 4);
    clx += std::string(8, '\0');
    // The offset sits two bytes into the descriptor. For 8-bit text it is stored doubled with bit
    // 30 set: 0x400 becomes 0x40000800.
    put_at(clx, clx.size() - 6, text_at * 2 | 0x40000000, 4);  // 8-bit text at text_at
    table.replace(0, clx.size(), clx);
    put_at(body, 0x1a2, 0, 4);
    put_at(body, 0x1a6, static_cast<std::uint32_t>(clx.size()), 4);
    // Well behind the 21 bytes of the piece table, so the two do not overlap in the table stream.
    constexpr std::uint32_t styles_at = 0x100;
    // the header's size (18), then: one style, its base part of 10 bytes, the
    // highest built-in style 1; after the header, that style's size: 0, empty
    std::string styles(22, '\0');
    for (auto [at, value] :
         std::vector<std::pair<std::size_t, std::uint32_t>>{{0, 18}, {2, 1}, {4, 10}, {8, 1}, {10, 1}})
        put_at(styles, at, value, 2);
    table.replace(styles_at, styles.size(), styles);
    put_at(body, 0xa2, styles_at, 4);
    put_at(body, 0xa6, static_cast<std::uint32_t>(styles.size()), 4);

    std::string header(512, '\0');
    header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    // The last two values are powers of two: sectors of 2^9 = 512 bytes and mini sectors of 2^6 =
    // 64.
    for (auto [at, value] : std::vector<std::pair<std::size_t, std::uint32_t>>{
             {0x18, 0x3e}, {0x1a, 3}, {0x1c, 0xfffe}, {0x1e, 9}, {0x20, 6}})
        put_at(header, at, value, 2);
    // One FAT sector, the directory at sector 1, and no chains for a mini FAT or for more FAT
    // sectors. The 0 at 0x4c says that the FAT is sector 0, and the loop below marks the other 108
    // slots as free.
    for (auto [at, value] : std::vector<std::pair<std::size_t, std::uint32_t>>{
             {0x2c, 1}, {0x30, 1}, {0x38, 4096}, {0x3c, end_of_chain}, {0x44, end_of_chain}, {0x4c, 0}})
        put_at(header, at, value, 4);
    for (std::size_t i = 1; i < 109; ++i) put_at(header, 0x4c + 4 * i, free_sector, 4);
    // sector 0 the FAT, 1 the directory, 2-9 WordDocument, 10-17 1Table
    std::string fat(512, '\xff');
    // This value marks a sector that holds the FAT itself.
    put_at(fat, 0, 0xfffffffd, 4);
    put_at(fat, 4, end_of_chain, 4);
    // Each sector points to the next one, and 9 and 17 end their chains: two runs of eight
    // sectors, 8 * 512 = 4096 bytes each.
    for (std::uint32_t sector = 2; sector < 18; ++sector)
        put_at(fat, 4 * sector, sector == 9 || sector == 17 ? end_of_chain : sector + 1, 4);
    // Builds one directory entry of 128 bytes; the four below fill one sector. Names are stored as
    // UTF-16, and their length counts bytes with the terminator: "WordDocument" gives 2 * 12 + 2 =
    // 26.
    auto entry = [&](const std::string& name, int type, std::uint32_t left, std::uint32_t child, std::uint32_t start,
                     std::uint32_t size) {
        std::string out(128, '\0');
        for (std::size_t i = 0; i < name.size(); ++i) out[2 * i] = name[i];
        put_at(out, 0x40, static_cast<std::uint32_t>(2 * name.size() + 2), 2);
        out[0x42] = static_cast<char>(type);
        out[0x43] = 1;
        put_at(out, 0x44, left, 4);
        put_at(out, 0x48, no_stream, 4);
        put_at(out, 0x4c, child, 4);
        put_at(out, 0x74, start, 4);
        put_at(out, 0x78, size, 4);
        return out;
    };
    // The root's child is entry 1, and entry 2 hangs to its left because shorter names sort first
    // in a compound file. The start sectors 2 and 10 must agree with the chains in the FAT.
    std::string directory =
        entry("Root Entry", 5, no_stream, 1, end_of_chain, 0) + entry("WordDocument", 2, 2, no_stream, 2, 4096) +
        entry("1Table", 2, no_stream, no_stream, 10, 4096) + entry("", 0, no_stream, no_stream, 0, 0);
    // The order fixes the sector numbers: sector n starts at byte 512 * (n + 1), after the header.
    return header + fat + directory + body + table;
}

// Gives "ok" for a success, so one comparison covers both outcomes and a mismatch prints the code.
std::string error_code_of(const std::expected<ConvertedDocument, DocumentError>& result) {
    return result ? "ok" : result.error().code;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(DocxText, ReadsRunsTabsBreaksAndParagraphsButNoFieldCodesOrDeletions) {
    std::string body =
        "<w:p><w:r><w:t>Portale</w:t></w:r><w:r><w:t xml:space=\"preserve\"> fornitori &amp; &#xE0;cquisti</w:t></w:r>"
        "</w:p>"
        "<w:p><w:r><w:t>Fase</w:t><w:tab/><w:t>1</w:t><w:br/><w:t>&lt;bozza&gt;</w:t></w:r></w:p>"
        "<w:p/>"
        "<w:p><w:r><w:instrText> PAGE </w:instrText><w:delText>tolto</w:delText><w:t>Fine</w:t></w:r></w:p>"
        "<!-- <w:t>commento</w:t> -->";
    auto text = docx_document(docx_of(body));
    ASSERT_TRUE(text) << text.error().message;
    // The literal is split because the c of "cquisti" is a hex digit and would be read as part of
    // \xA0. The empty line comes from the paragraph without runs.
    EXPECT_EQ(text->text,
              "Portale fornitori & \xC3\xA0"
              "cquisti\nFase\t1\n<bozza>\n\nFine\n");
}

TEST(DocxText, ReadsAStoredBody) {
    std::string xml = "<w:document><w:body><w:p><w:r><w:t>Senza compressione</w:t></w:r></w:p></w:body></w:document>";
    // Method 0 goes round the inflating code. The archive holds nothing but the body, so no
    // content types and no relationships are needed to read text.
    auto text = docx_document(zip_of({{"word/document.xml", xml, false}}));
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(text->text, "Senza compressione\n");
}

TEST(DocxText, RefusesWhatIsNoReadableWordDocument) {
    std::string good = docx_of("<w:p><w:r><w:t>Testo</w:t></w:r></w:p>");
    // The directory stands at the end, so half the file has lost it.
    std::string cut = good.substr(0, good.size() / 2);
    std::string flipped = good;
    // The first match is the name in the local header. It is 17 bytes long and the packed data
    // follows at once, so + 20 hits the fourth packed byte while headers and directory stay
    // intact.
    flipped[good.find("word/document.xml") + 20] ^= 0x55;  // inside the packed body
    struct Case {
        const char* what;
        std::string bytes;
        const char* code;
    };
    std::vector<Case> cases{
        {"plain text", "Non sono un archivio", "damaged_document"},
        {"an archive without a body", zip_of({{"word/other.xml", "<x/>"}}), "damaged_document"},
        {"a cut archive", cut, "damaged_document"},
        {"a damaged body", flipped, "damaged_document"},
        {"an encrypted body", zip_of({{"word/document.xml", "<w:t>x</w:t>", true, 0x1}}), "damaged_document"},
        // 65 MiB of markup packed into some 64 kB: unpacking stops at the limit
        {"a body that unpacks without end", zip_of({{"word/document.xml", std::string(65 << 20, '<')}}),
         "text_too_large"},
    };
    for (const auto& each : cases) EXPECT_EQ(error_code_of(docx_document(each.bytes)), each.code) << each.what;
}

namespace {

constexpr const char* image_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

std::string relationships_of(const std::vector<std::string>& entries) {
    std::string xml =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "relationships\">";
    for (const auto& entry : entries) xml += entry;
    return xml + "</Relationships>";
}

// extra is placed inside the tag, for further attributes such as TargetMode, and has to begin with
// a space.
std::string relationship(const std::string& id, const std::string& target, const std::string& extra = "") {
    return "<Relationship Id=\"" + id + "\" Type=\"" + image_type + "\" Target=\"" + target + "\"" + extra + "/>";
}

// The description is the picture's alternative text and is put into the attribute unescaped, so it
// must already be valid XML. The id ties the drawing to a relationship of the same name.
std::string drawing(const std::string& id, const std::string& description) {
    return "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"Immagine 1\" descr=\"" + description +
           "\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" + id +
           "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

std::string word_body(const std::string& body) {
    return "<w:document xmlns:w=\"w\" xmlns:r=\"r\"><w:body>" + body + "</w:body></w:document>";
}

}  // namespace

TEST(DocxImages, CitesThePicturesTheBodyShowsWhereTheyStand) {
    std::string png = png_of(3, 2);
    std::string jpeg = jpeg_of(640, 480);
    std::string body =
        "<w:p><w:r><w:t>Schema</w:t></w:r>" + drawing("rIdPng", "Flusso [ordini]") + "</w:p>" +
        // a picture in a VML shape, its modern form and the fallback that repeats it
        "<w:p><mc:AlternateContent><mc:Choice><w:pict><v:shape><v:imagedata r:id=\"rIdJpeg\" o:title=\"\"/>"
        "</v:shape></w:pict></mc:Choice><mc:Fallback>" +
        drawing("rIdJpeg", "copia") + "<w:t>ripetuto</w:t></mc:Fallback></mc:AlternateContent></w:p>" +
        // the first picture again, a linked one, an unknown format and a relationship that is no image
        "<w:p>" + drawing("rIdPng", "") + drawing("rIdLink", "") + drawing("rIdBmp", "") + drawing("rIdMissing", "") +
        "<w:r><w:t>Fine</w:t></w:r></w:p>";
    // The targets come in three forms: relative to the word folder, absolute from the root of the
    // archive, and with dot segments in the path.
    auto document = docx_document(zip_of({
        {"word/document.xml", word_body(body)},
        {"word/_rels/document.xml.rels",
         relationships_of({relationship("rIdPng", "media/image1.png"), relationship("rIdJpeg", "/word/media/foto.jpeg"),
                           relationship("rIdLink", "https://example.invalid/x.png", " TargetMode=\"External\""),
                           relationship("rIdBmp", "./media/../media/old.bmp")})},
        {"word/media/image1.png", png, false},
        {"word/media/foto.jpeg", jpeg},
        {"word/media/old.bmp", "BM" + std::string(60, '\0')},
    }));
    ASSERT_TRUE(document) << document.error().message;
    // A picture shown again keeps its first number, and one without a description is labelled with
    // its ref. Brackets in a description are escaped, as they would end the Markdown label early.
    // The fallback adds neither its text nor a second citation.
    EXPECT_EQ(document->text,
              "Schema![Flusso \\[ordini\\]](plinthwick-resource:image-1)\n"
              "![image-2](plinthwick-resource:image-2)\n"
              "![image-1](plinthwick-resource:image-1)Fine\n");
    ASSERT_EQ(document->images.size(), 2u);
    const DocumentImage& first = document->images[0];
    EXPECT_EQ(first.data, png);
    EXPECT_EQ(std::tie(first.mime_type, first.width, first.height, first.ref),
              std::make_tuple(std::string("image/png"), 3, 2, std::string("image-1")));
    // A docx has no fixed pages, so its images carry no page number.
    EXPECT_EQ(first.page, std::nullopt);
    const DocumentImage& second = document->images[1];
    EXPECT_EQ(std::tie(second.mime_type, second.width, second.height, second.ref),
              std::make_tuple(std::string("image/jpeg"), 640, 480, std::string("image-2")));
    // Pictures passed over because they are linked, missing or of another format do not count as
    // truncation; the caps do.
    EXPECT_FALSE(document->images_truncated);
}

TEST(DocxImages, StopsAtTheImageCapsAndSaysSo) {
    std::string body;
    std::vector<std::string> relationships;
    std::vector<ZipFile> files;
    // Runs one past the cap. Each picture gets its own shade, so merging equal ones could not
    // explain a lower count.
    for (std::size_t i = 1; i <= max_document_images + 1; ++i) {
        std::string id = "rId" + std::to_string(i);
        body += "<w:p>" + drawing(id, "") + "</w:p>";
        relationships.push_back(relationship(id, "media/image" + std::to_string(i) + ".png"));
        files.push_back({"word/media/image" + std::to_string(i) + ".png", png_of(1, 1, static_cast<unsigned char>(i))});
    }
    files.push_back({"word/document.xml", word_body(body)});
    files.push_back({"word/_rels/document.xml.rels", relationships_of(relationships)});
    auto many = docx_document(zip_of(files));
    ASSERT_TRUE(many) << many.error().message;
    EXPECT_EQ(many->images.size(), max_document_images);
    EXPECT_TRUE(many->images_truncated);
    EXPECT_FALSE(contains(many->text, "image-" + std::to_string(max_document_images + 1)));

    // one picture over a resource's size is left out, and so is what follows it
    auto large = docx_document(zip_of({
        {"word/document.xml", word_body("<w:p>" + drawing("rId1", "") + drawing("rId2", "") + "</w:p>")},
        {"word/_rels/document.xml.rels",
         relationships_of({relationship("rId1", "media/big.png"), relationship("rId2", "media/small.png")})},
        {"word/media/big.png", png_of(1, 1) + std::string(max_document_image_bytes, '\0')},
        {"word/media/small.png", png_of(1, 1)},
    }));
    ASSERT_TRUE(large) << large.error().message;
    EXPECT_TRUE(large->images.empty());
    EXPECT_TRUE(large->images_truncated);
    // Neither picture is cited, though the second is small: what is left is the line end of the
    // paragraph.
    EXPECT_EQ(large->text, "\n");
}

TEST(ImageHeader, ReadsTheFormatAndSizeOfWhatBrowsersShow) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes, at which a plain C string would end. This form stores
    // each side less one in 24 bits: 0x1f gives 32 and 0x0f gives 16.
    std::string vp8x(
        "RIFF\x20\x00\x00\x00WEBPVP8X\x0a\x00\x00\x00\x00\x00\x00\x00\x1f\x00\x00\x0f\x00\x00\x00\x00\x00\x00"sv);
    // After the 0x2f byte, width and height less one take 14 bits each, low bits first. 09 c0 02
    // 00 reads as 0x2c009: the low 14 bits are 9, so 10, and the next are 11, so 12.
    std::string vp8l(  // 10 x 12
        "RIFF\x20\x00\x00\x00WEBPVP8L\x0a\x00\x00\x00\x2f\x09\xc0\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"sv);
    std::string gif = std::string("GIF89a\x05\x00\x07\x00", 10) + std::string(4, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::tuple<std::string, int, int>> header;
    };
    // The cut PNG ends after 20 bytes, which leaves the width at 16 to 19 but not the height
    // behind it. A side of zero counts as no header at all.
    std::vector<Case> cases{
        {"a PNG", png_of(7, 9), std::tuple{"image/png", 7, 9}},
        {"a JPEG", jpeg_of(1024, 768), std::tuple{"image/jpeg", 1024, 768}},
        {"a GIF", gif, std::tuple{"image/gif", 5, 7}},
        {"an extended WebP", vp8x, std::tuple{"image/webp", 32, 16}},
        {"a lossless WebP", vp8l, std::tuple{"image/webp", 10, 12}},
        {"a cut PNG", png_of(7, 9).substr(0, 20), std::nullopt},
        {"a JPEG without a frame", "\xFF\xD8\xFF\xD9", std::nullopt},
        {"a PNG of no size", png_of(0, 3), std::nullopt},
        {"a bitmap", "BM" + std::string(60, '\0'), std::nullopt},
    };
    for (const auto& each : cases) {
        auto header = image_header(each.bytes);
        auto found =
            header ? std::optional(std::tuple{header->mime_type, header->width, header->height}) : std::nullopt;
        EXPECT_EQ(found, each.header) << each.what;
    }
}

TEST(PdfText, ReadsThePagesText) {
    auto pdf = pdf_document(pdf_of({"Capitolato del portale", "Requisito: accesso con SPID"}));
    ASSERT_TRUE(pdf) << pdf.error().message;
    EXPECT_TRUE(contains(pdf->text, "Capitolato del portale")) << pdf->text;
    EXPECT_TRUE(contains(pdf->text, "Requisito: accesso con SPID")) << pdf->text;
    EXPECT_FALSE(contains(pdf->text, "\f")) << pdf->text;
    EXPECT_TRUE(pdf->images.empty());
    EXPECT_FALSE(pdf->images_truncated);
}

TEST(PdfImages, PlacesEachPagesImagesAtTheEndOfItsPage) {
    auto pdf = pdf_document(pdf_of_pages({
        {{"Prima pagina"}, {{4, 3, "DeviceRGB"}, {2, 2, "DeviceGray"}}},
        {{"Seconda pagina"}, {}},
        {{"Terza pagina"}, {{5, 6, "DeviceGray"}}},
    }));
    ASSERT_TRUE(pdf) << pdf.error().message;
    ASSERT_EQ(pdf->images.size(), 3u);
    std::vector<std::tuple<std::optional<int>, int, int, std::string>> found;
    for (const auto& image : pdf->images) {
        EXPECT_EQ(image.mime_type, "image/png");
        // The size reported for the image has to agree with the one in the PNG that was extracted.
        EXPECT_EQ(image_header(image.data)->width, image.width);
        found.emplace_back(image.page, image.width, image.height, image.ref);
    }
    // Pages count from 1 and keep their number when a page has no image, as the second here, while
    // refs run on through the whole document.
    EXPECT_EQ(found, (decltype(found){{1, 4, 3, "image-1"}, {1, 2, 2, "image-2"}, {3, 5, 6, "image-3"}}));
    auto first = pdf->text.find("Prima pagina");
    // Starts at the closing bracket, so it does not fix the label of image-1, but it does require
    // both citations on consecutive lines.
    auto cited_first = pdf->text.find("](plinthwick-resource:image-1)\n![image-2](plinthwick-resource:image-2)");
    auto second = pdf->text.find("Seconda pagina");
    auto third = pdf->text.find("Terza pagina");
    auto cited_third = pdf->text.find("(plinthwick-resource:image-3)");
    // Needed because npos is the largest value: a missing last citation would still pass the chain
    // of comparisons below, while any other missing piece fails it.
    ASSERT_NE(cited_third, std::string::npos) << pdf->text;
    EXPECT_TRUE(first < cited_first && cited_first < second && second < third && third < cited_third) << pdf->text;
    EXPECT_FALSE(pdf->images_truncated);
}

TEST(PdfImages, LeaveOutImagesPastTheCapsAndSaySo) {
    std::vector<PdfPage> pages;
    // The <= makes one page more than the cap, each with one image.
    for (std::size_t i = 0; i <= max_document_images; ++i) pages.push_back({{"Pagina"}, {{1, 1, "DeviceGray"}}});
    auto many = pdf_document(pdf_of_pages(pages));
    ASSERT_TRUE(many) << many.error().message;
    EXPECT_EQ(many->images.size(), max_document_images);
    // With one image a page and pages counted from 1, the last image kept stands on the page whose
    // number is the cap.
    EXPECT_EQ(many->images.back().page, static_cast<int>(max_document_images));
    EXPECT_TRUE(many->images_truncated);

    // a page whose image would be larger than a resource may be is not extracted, nor what follows it
    auto large = pdf_document(pdf_of_pages({{{"Piccola"}, {{2, 2, "DeviceGray"}}},
                                            {{"Enorme"}, {{2200, 2000, "DeviceRGB"}}},
                                            {{"Dopo"}, {{2, 2, "DeviceGray"}}}}));
    ASSERT_TRUE(large) << large.error().message;
    // The middle image has 2200 * 2000 * 3 = 13,200,000 bytes of samples. The third page's image
    // is tiny, yet it is left out as well.
    ASSERT_EQ(large->images.size(), 1u);
    EXPECT_EQ(large->images[0].page, 1);
    EXPECT_TRUE(large->images_truncated);
    // Only the images stop at the cap; the text of later pages is still read.
    EXPECT_TRUE(contains(large->text, "Dopo"));
}

TEST(PdfText, RefusesWhatIsNoReadablePdf) {
    EXPECT_EQ(error_code_of(pdf_document("Non sono un PDF")), "damaged_document");
    // Has the right signature but no objects, so the signature alone is not enough.
    EXPECT_EQ(error_code_of(pdf_document("%PDF-1.4\nnient'altro che rumore\n")), "damaged_document");
}

TEST(DocText, ReadsTheTextOfAWord97DocumentButNoImages) {
    if (!std::filesystem::exists("/usr/bin/antiword")) GTEST_SKIP() << "antiword is not installed";
    auto document = convert_document(DocumentKind::doc, word97_of("Capitolato del portale\rAccesso con SPID\r"));
    ASSERT_TRUE(document) << document.error().message;
    // Word ends a paragraph with \r, which has to come out as \n.
    EXPECT_TRUE(contains(document->text, "Capitolato del portale\nAccesso con SPID\n")) << document->text;
    EXPECT_TRUE(document->images.empty());
    EXPECT_FALSE(document->images_truncated);
}

TEST(DocText, RefusesWhatIsNoWord97Document) {
    // This and the next check stand before the skip, so the refusal is expected even where
    // antiword is not installed.
    EXPECT_EQ(error_code_of(doc_document("{\\rtf1 Non sono un documento Word}")), "damaged_document");
    EXPECT_EQ(error_code_of(convert_document(DocumentKind::doc, "PK\x03\x04")), "damaged_document");
    // a compound file that holds no Word document reaches antiword, which refuses it
    if (!std::filesystem::exists("/usr/bin/antiword")) GTEST_SKIP() << "antiword is not installed";
    std::string compound = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0');
    EXPECT_EQ(error_code_of(doc_document(compound)), "damaged_document");
    std::string cut = word97_of("Testo\r");
    // 1536 bytes are the header, the FAT and the directory. The file still names a WordDocument
    // stream, but none of its sectors are there.
    EXPECT_EQ(error_code_of(doc_document(cut.substr(0, 1536))), "damaged_document");
}

TEST(DocumentText, KnowsTheKindsItConvertsAndTheSizeLimit) {
    EXPECT_EQ(document_kind_of("application/pdf", "x.bin"), DocumentKind::pdf);
    EXPECT_EQ(document_kind_of("", "Capitolato.PDF"), DocumentKind::pdf);
    EXPECT_EQ(document_kind_of("application/vnd.openxmlformats-officedocument.wordprocessingml.document", "a"),
              DocumentKind::docx);
    EXPECT_EQ(document_kind_of("", "brief.docx"), DocumentKind::docx);
    EXPECT_EQ(document_kind_of("application/msword", "x"), DocumentKind::doc);
    EXPECT_EQ(document_kind_of("", "vecchio.DOC"), DocumentKind::doc);
    // A given type decides, whatever the extension says; the name counts when the type is empty,
    // and its case does not matter.
    EXPECT_EQ(document_kind_of("application/rtf", "vecchio.doc").error().code, "unsupported_format");
    EXPECT_EQ(document_kind_of("text/plain", "note.pdf").error().code, "unsupported_format");
    // One byte over the limit. Spaces are no PDF either, so the code shows that the size is
    // checked before the content.
    EXPECT_EQ(error_code_of(convert_document(DocumentKind::pdf, std::string(document_max_bytes + 1, ' '))),
              "document_too_large");
}

TEST(Base64, EncodesAndDecodesTheStandardAlphabetWithAndWithoutPadding) {
    // Seven bytes leave one over after two groups of three and need two padding signs; eight leave
    // two and need one. The input also yields a +, which the URL alphabet would write as -.
    EXPECT_EQ(base64_encode("PDF-?>?"), "UERGLT8+Pw==");
    EXPECT_EQ(base64_encode("PDF-?>?!"), "UERGLT8+PyE=");
    EXPECT_EQ(base64_decode("UERGLT8+Pw=="), "PDF-?>?");
    EXPECT_EQ(base64_decode("UERGLT8+Pw"), "PDF-?>?");
    // The - of the URL alphabet is refused, and so is padding in the middle.
    EXPECT_FALSE(base64_decode("UERGLT8-Pw=="));
    EXPECT_FALSE(base64_decode("UER=GLT8"));
}
