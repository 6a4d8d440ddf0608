#include "crypto.hpp"
#include "document_text.hpp"
#include "zip_entry.hpp"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace plinthwick::backend;

namespace {

struct ZipFile {
    std::string name;
    std::string data;
    bool deflate = true;
    std::uint16_t flags = 0;
};

void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8 & 0xff));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::string raw_deflate(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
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
        auto crc = crc32(0L, reinterpret_cast<const Bytef*>(file.data.data()), static_cast<uInt>(file.data.size()));
        std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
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
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += file.name;
    }
    std::uint32_t directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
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

// A one-page PDF whose page shows each line, with a correct cross-reference table.
std::string pdf_of(const std::vector<std::string>& lines) {
    std::string content = "BT /F1 12 Tf 72 720 Td 14 TL\n";
    for (const auto& line : lines) content += "(" + line + ") Tj T*\n";
    content += "ET";
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        std::string number = std::to_string(offset);
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string error_code_of(const std::expected<std::string, DocumentError>& result) {
    return result ? "ok" : result.error().code;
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
    auto text = docx_text(docx_of(body));
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text,
              "Portale fornitori & \xC3\xA0"
              "cquisti\nFase\t1\n<bozza>\n\nFine\n");
}

TEST(DocxText, ReadsAStoredBody) {
    std::string xml = "<w:document><w:body><w:p><w:r><w:t>Senza compressione</w:t></w:r></w:p></w:body></w:document>";
    auto text = docx_text(zip_of({{"word/document.xml", xml, false}}));
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, "Senza compressione\n");
}

TEST(DocxText, RefusesWhatIsNoReadableWordDocument) {
    std::string good = docx_of("<w:p><w:r><w:t>Testo</w:t></w:r></w:p>");
    std::string cut = good.substr(0, good.size() / 2);
    std::string flipped = good;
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
    for (const auto& each : cases) EXPECT_EQ(error_code_of(docx_text(each.bytes)), each.code) << each.what;
}

TEST(PdfText, ReadsThePagesText) {
    auto text = pdf_text(pdf_of({"Capitolato del portale", "Requisito: accesso con SPID"}));
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_NE(text->find("Capitolato del portale"), std::string::npos) << *text;
    EXPECT_NE(text->find("Requisito: accesso con SPID"), std::string::npos) << *text;
}

TEST(PdfText, RefusesWhatIsNoReadablePdf) {
    EXPECT_EQ(error_code_of(pdf_text("Non sono un PDF")), "damaged_document");
    EXPECT_EQ(error_code_of(pdf_text("%PDF-1.4\nnient'altro che rumore\n")), "damaged_document");
}

TEST(DocumentText, KnowsTheKindsItConvertsAndTheSizeLimit) {
    EXPECT_EQ(document_kind_of("application/pdf", "x.bin"), DocumentKind::pdf);
    EXPECT_EQ(document_kind_of("", "Capitolato.PDF"), DocumentKind::pdf);
    EXPECT_EQ(document_kind_of("application/vnd.openxmlformats-officedocument.wordprocessingml.document", "a"),
              DocumentKind::docx);
    EXPECT_EQ(document_kind_of("", "brief.docx"), DocumentKind::docx);
    EXPECT_EQ(document_kind_of("application/msword", "vecchio.doc").error().code, "unsupported_format");
    EXPECT_EQ(document_kind_of("text/plain", "note.pdf").error().code, "unsupported_format");
    EXPECT_EQ(error_code_of(document_text(DocumentKind::pdf, std::string(document_max_bytes + 1, ' '))),
              "document_too_large");
}

TEST(Base64, DecodesTheStandardAlphabetWithAndWithoutPadding) {
    EXPECT_EQ(base64_decode("UERGLT8+Pw=="), "PDF-?>?");
    EXPECT_EQ(base64_decode("UERGLT8+Pw"), "PDF-?>?");
    EXPECT_FALSE(base64_decode("UERGLT8-Pw=="));
    EXPECT_FALSE(base64_decode("UER=GLT8"));
}
