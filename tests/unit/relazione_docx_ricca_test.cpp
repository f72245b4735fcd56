// The Word document of a report laid out from its blocks, through the command table, read back
// by python-docx and from word/document.xml; and the pictures it re-encodes as PNG.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx/immagine_png.h"
#include "docx_test_support.h"
#include "file_test_support.h"
#include "immagini_test_support.h"
#include "text/base64.h"

namespace {

namespace fs = std::filesystem;
using filetest::read_file;

// Encodes a uniform grey picture as lossy WebP at quality 80. The result is a well-formed picture,
// so when reencode_png_docx turns it away the cause is its kind and not damaged bytes.
std::string webp_rgb(int w, int h) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3), 0x40);
    std::uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeRGB(rgb.data(), w, h, w * 3, 80, &out);
    // WebPEncodeRGB allocates the buffer itself, so the bytes are copied into the string before
    // WebPFree releases it.
    std::string bytes(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    return bytes;
}

// A 24-bit BMP of `w` × `h` grey pixels; the header alone may claim any size.
std::string bmp(std::uint32_t w, std::uint32_t h, bool pixels = true) {
    // BMP rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and a stride of 12,
    // 64 pixels take 192 and need no padding.
    const std::uint32_t stride = (w * 3 + 3) / 4 * 4;
    // Without pixels the data size is written as 0 while the header keeps the claimed w and h, so
    // a 30000 × 30000 picture costs 54 bytes here.
    const std::uint32_t data = pixels ? stride * h : 0;
    std::string b = "BM";
    const auto u32 = [&](std::uint32_t v) {
        // Least significant byte first, as BMP stores its integers, whatever the byte order of the
        // machine.
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&](std::uint16_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    // The rest of the 14-byte file header (file size, reserved, offset of the pixels), then the
    // start of the 40-byte info header. The pixels begin at 54 = 14 + 40. A positive height means
    // rows stored bottom up, which a uniform picture does not show.
    for (std::uint32_t v : {54 + data, 0u, 54u, 40u, w, h}) u32(v);
    u16(1);
    u16(24);
    // No compression, the size of the pixel data, 2835 pixels a metre (72 dpi) both ways and no
    // palette.
    for (std::uint32_t v : {0u, data, 2835u, 2835u, 0u, 0u}) u32(v);
    b.append(data, '\x7f');
    return b;
}

// A TIFF of `w` × `h` pixels: RGB in strips of libtiff's choosing, or 8-bit grey compressed
// with deflate in one strip.
std::string tiff(const fs::path& file, std::uint32_t w, std::uint32_t h, bool grigio = false) {
    TIFF* t = TIFFOpen(file.c_str(), "w");
    const std::uint16_t campioni = grigio ? 1 : 3;
    // The tags describe the layout of the scanlines, so they are all set before the first one is
    // written.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, campioni);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, grigio ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (grigio) {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // With h rows to a strip the whole picture is one strip, which the reader has to hold
        // decompressed at once: for 64 × 48 grey pixels that is 3072 bytes, the fifth byte a pixel
        // in the peak expected further down.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    }
    std::vector<unsigned char> row(w * campioni, 0x33);
    for (std::uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    // Closing flushes the last strip and writes the directory; the file is complete for read_file
    // only after this.
    TIFFClose(t);
    return read_file(file);
}

// A GIF of `w` × `h` pixels of its first colour, or, without `dati`, the same header and image
// descriptor whose data stream is empty (32 bytes). The codes are 3 bits wide throughout: a
// clear code before every two pixels keeps the table from growing.
std::string gif(std::uint16_t w, std::uint16_t h, bool dati = true) {
    std::string b = "GIF89a";
    const auto u16 = [&](std::uint16_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    u16(w);
    u16(h);
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    b += std::string("\x80\x00\x00", 3);  // a global table of two colours
    b += std::string("\x20\x40\x60\xff\xff\xff", 6);
    b += ',';
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    // No local colour table and no interlacing.
    b += '\0';
    b += '\x02';  // code size: clear 4, end 5
    std::string codici;
    std::uint32_t accumulo = 0;
    int bit = 0;
    // Packs 3-bit codes from the low end of each byte; `bit` counts the bits still waiting in
    // `accumulo`. The codes 4, 0, 0 fill 9 bits: one byte 0x04 goes out and one bit stays for the
    // next code.
    const auto codice = [&](std::uint32_t c) {
        accumulo |= c << bit;
        for (bit += 3; bit >= 8; bit -= 8) {
            codici += static_cast<char>(accumulo & 0xFF);
            accumulo >>= 8;
        }
    };
    if (dati) {
        const std::uint32_t pixel = static_cast<std::uint32_t>(w) * h;
        for (std::uint32_t i = 0; i < pixel; ++i) {
            // After a clear code the first pixel adds no table entry and the second adds entry 6.
            // Clearing again at that point keeps the table short of the size at which a decoder
            // would start to read 4-bit codes.
            if (i % 2 == 0) codice(4);
            codice(0);
        }
        codice(5);
        // The last codes seldom end on a byte boundary; the remaining bits go out in a byte padded
        // with zeros.
        if (bit > 0) codici += static_cast<char>(accumulo & 0xFF);
    }
    // A data block states its length in one byte, so it holds at most 255. For 64 × 48 pixels
    // there are 3072 pixel codes, 1536 clear codes and the end code: 13827 bits, 1729 bytes, seven
    // blocks of which the last has 199.
    for (std::size_t at = 0; at < codici.size(); at += 255) {
        const std::string blocco = codici.substr(at, 255);
        b += static_cast<char>(blocco.size());
        b += blocco;
    }
    // A block of length zero closes the data. Without `dati` it follows the code size directly,
    // and that is what makes the image empty.
    b += '\0';
    b += ';';
    return b;
}

// A 1 × 1 GIF.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
    "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
    "D\x01\x00;",
    43);

// Runs each sample through reencode_png_docx with the default limit. A row with w = 0 expects a
// refusal, the others a PNG of the stated size. The cut-off PNG and JPEG still start with a valid
// signature, so recognising the kind is not enough to pass them.
TEST(ImmaginePngDocx, DecodesTheFiveKindsAndRefusesTheRest) {
    cmdtest::Backend b;
    const struct {
        const char* nome;
        std::string bytes;
        std::uint32_t w, h;  // 0: refused
    } casi[] = {
        {"png", imgtest::png_rgba(30, 20), 30, 20},
        {"jpeg", imgtest::jpeg_rgb(32, 16), 32, 16},
        {"gif", kGif, 1, 1},
        {"bmp", bmp(3, 2), 3, 2},
        {"tiff", tiff(b.dir / "t.tif", 5, 4), 5, 4},
        {"webp", webp_rgb(8, 8), 0, 0},
        {"testo", "ciao", 0, 0},
        {"vuoto", "", 0, 0},
        {"png rotto", imgtest::png_rgba(30, 20).substr(0, 60), 0, 0},
        {"jpeg rotto", imgtest::jpeg_rgb(32, 16).substr(0, 200), 0, 0},
        // 30000 × 30000 would need 3.6 GB: refused from the header, no pixel is read.
        {"bmp enorme", bmp(30000, 30000, false), 0, 0},
    };
    for (const auto& c : casi) {
        const Result<ImmaginePng> png = reencode_png_docx(c.bytes);
        if (c.w == 0) {
            ASSERT_FALSE(png) << c.nome;
            // rfind with position 0 asks whether the cause starts with this prefix; the words
            // after it differ from case to case.
            EXPECT_EQ(png.error().cause.rfind("immagine non supportata: ", 0), 0u) << c.nome;
            continue;
        }
        ASSERT_TRUE(png) << c.nome << ": " << png.error().cause;
        EXPECT_EQ(png->png.substr(0, 8), "\x89PNG\r\n\x1a\n") << c.nome;
        EXPECT_EQ(png->width, c.w) << c.nome;
        EXPECT_EQ(png->height, c.h) << c.nome;
        // The output is fed back as input: it must be a PNG that really decodes, not just one with
        // the right signature, and its size must survive the second pass.
        const Result<ImmaginePng> again = reencode_png_docx(png->png);
        ASSERT_TRUE(again) << c.nome;
        EXPECT_EQ(again->width, c.w);
    }
}

// What each decoder holds at its peak is counted before it decodes: the pixels at 4 bytes, plus
// stb_image's two GIF canvases (5 bytes a pixel), libtiff's strip and the compressed bytes it
// reads, libjpeg's coefficients of a progressive picture. Each picture passes at exactly its
// peak and is refused one byte below it.
TEST(ImmaginePngDocx, RefusesWhatItsDecoderWouldHoldBeyondTheLimit) {
    cmdtest::Backend b;
    // Built before the table because its compressed length is part of its own expected peak.
    const std::string grigio = tiff(b.dir / "g.tif", 64, 48, true);
    const struct {
        const char* nome;
        std::string bytes;
        // The peak in bytes. For 64 × 48 the GIF counts 9 × 3072 = 27648, the plain kinds 4 × 3072
        // = 12288, and the progressive JPEG 12288 plus 72 blocks of 128, that is 21504. The
        // baseline JPEG counts no coefficients.
        std::uint64_t picco;
        std::uint32_t w, h;
    } casi[] = {
        {"gif", gif(64, 48), 9u * 64 * 48, 64, 48},
        {"bmp", bmp(64, 48), 4u * 64 * 48, 64, 48},
        {"tiff", grigio, 5u * 64 * 48 + grigio.size(), 64, 48},
        // 4:2:0 colour: 8 × 6 luma blocks, 4 × 3 of each chroma, 128 bytes a block.
        {"jpeg progressivo", imgtest::jpeg_rgb(64, 48, true), 4u * 64 * 48 + (48 + 2 * 12) * 128,
         64, 48},
        {"jpeg", imgtest::jpeg_rgb(64, 48), 4u * 64 * 48, 64, 48},
        {"png", imgtest::png_rgba(64, 48), 4u * 64 * 48, 64, 48},
    };
    for (const auto& c : casi) {
        // The two calls pin the limit from both sides: a count too high by one byte fails here,
        // one too low by a byte fails at the call with picco - 1.
        const Result<ImmaginePng> png = reencode_png_docx(c.bytes, c.picco);
        ASSERT_TRUE(png) << c.nome << ": " << png.error().cause;
        EXPECT_EQ(png->width, c.w) << c.nome;
        EXPECT_EQ(png->height, c.h) << c.nome;
        const Result<ImmaginePng> oltre = reencode_png_docx(c.bytes, c.picco - 1);
        ASSERT_FALSE(oltre) << c.nome;
        // The text names 512 MiB although the limit passed here is a few kilobytes: the message is
        // fixed and does not follow the argument.
        EXPECT_EQ(oltre.error().cause, "immagine non supportata: più di 512 MiB decodificata")
            << c.nome;
    }
    // An image without data has nothing to decode, whatever its size and the limit.
    for (const std::uint16_t lato : {64, 11000}) {
        const std::string vuota = gif(lato, lato, false);
        EXPECT_EQ(vuota.size(), 32u);
        // A limit of 1 TiB rules out the size as the cause, so the refusal can come only from the
        // absence of data.
        const Result<ImmaginePng> png = reencode_png_docx(vuota, 1ull << 40);
        ASSERT_FALSE(png) << lato;
        EXPECT_EQ(png.error().cause, "immagine non supportata: GIF senza dati d'immagine") << lato;
    }
    // 11000 × 11000: 462 MiB of RGBA pixels pass as before; the GIF reader's canvases beside
    // them would take 1,038 MiB and refuse the picture from its header.
    std::string grande_gif = gif(11000, 11000, false);
    // Goes in before the last two bytes, the closing block and the trailer: a block of length 1
    // and its byte 0x44. The image now counts as having data, so the check for empty images lets
    // it through to the check of its size.
    grande_gif.insert(grande_gif.size() - 2, "\x01\x44", 2);  // one data byte
    // No limit is passed, so this exercises the default one. 121 million pixels at 9 bytes are
    // 1089 million bytes, at 4 bytes only 484 million, so it is the canvases that tip the count.
    const Result<ImmaginePng> grande = reencode_png_docx(grande_gif);
    ASSERT_FALSE(grande);
    EXPECT_EQ(grande.error().cause, "immagine non supportata: più di 512 MiB decodificata");
}

// Gives each test a backend with one project and one report. `b` is declared before `out` because
// the path of `out` is built from b.dir, and members are initialised in order of declaration.
struct RelazioneDocxRicca : ::testing::Test {
    cmdtest::Backend b;
    fs::path out = b.dir / "out";
    void SetUp() override {
        fs::create_directories(out);
        // The title holds a ß to show what upper-casing does to it, and the stored body a word
        // that must not turn up in the document, since the content comes from the blocks.
        b.exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES "
            "('p', 'Scuola', 't', 't');"
            "INSERT INTO relazioni (id, project_id, titolo, corpo, posizione) VALUES "
            "('r', 'p', 'Relazione sulla Straße', '<p>ignorato</p>', 0);");
    }
    fs::path esporta(const Json& blocks, const char* name) {
        const fs::path file = out / name;
        // EXPECT and not ASSERT: gtest's fatal checks return without a value, which a function
        // returning a path cannot do.
        EXPECT_EQ(
            b.ok("export_relazione_rich_docx",
                 Json{{"relazioneId", "r"}, {"outPath", file.string()}, {"blocks", blocks}}.dump()),
            "null");
        return file;
    }
    // The body blocks after the header's title and its empty paragraph.
    std::vector<Json> corpo(const fs::path& file) {
        const Json letto = docxtest::python_docx(file);
        std::vector<Json> body(letto["body"].begin(), letto["body"].end());
        std::size_t i = 0;
        // Entries are paragraphs ("p") or tables ("tbl"), so the key is tested before the text is
        // read. Searching for the title avoids counting whatever the header puts above it.
        while (i < body.size() && !(body[i].contains("p") &&
                                    docxtest::text_of(body[i]["p"]) == "RELAZIONE SULLA STRASSE"))
            ++i;
        EXPECT_LT(i, body.size()) << "no title";
        // The + 2 drops the title and the paragraph after it. When the title was not found, min
        // keeps the iterator at the end and the result is empty.
        return std::vector<Json>(body.begin() + static_cast<long>(std::min(i + 2, body.size())),
                                 body.end());
    }
};

Json blocco_paragrafo(const char* list, std::vector<Json> runs, const char* style = "") {
    Json p{{"kind", "paragraph"}, {"list", list}, {"style", style}};
    // Without runs the key is left out altogether, so a block with no "runs" is tested too, not
    // just one with an empty list.
    if (!runs.empty()) p["runs"] = runs;
    return p;
}

Json immagine(const std::string& data, double pct, const char* align) {
    return Json{{"kind", "image"}, {"data", data}, {"pct", pct}, {"align", align}};
}

// Sends one document that mixes the kinds of block and reads the body back strictly in order: `k`
// walks the entries and each check consumes the next one. A block added above therefore needs its
// checks at the same place below.
TEST_F(RelazioneDocxRicca, ParagraphsListsTablesAndPictures) {
    const std::string png = base64_encode(imgtest::png_rgba(800, 600));
    Json riga20 = Json::array();
    for (int i = 0; i < 20; ++i) riga20.push_back(std::to_string(i));
    Json blocks = Json::array({
        blocco_paragrafo("number", {{{"text", "uno"}}}),
        blocco_paragrafo("number", {{{"text", "due"}}}),
        blocco_paragrafo("bullet", {{{"text", ""}}, {{"text", "pun"}}}),
        blocco_paragrafo("number", {{{"text", "tre"}}}),
        Json{{"kind", "table"}, {"rows", {{"a", "b", "c"}, {"d"}}}},
        blocco_paragrafo("number", {}),
        blocco_paragrafo(
            "",
            {{{"text", "Titolo"}, {"sizePt", 12}, {"underline", true}, {"font", "A&B \"x\""}},
             {{"text", ""}},
             {{"text", " fine "}}},
            "h2"),
        blocco_paragrafo("", {{{"text", "nota"}, {"sizePt", 12}}, {{"text", "n2"}}}, "note"),
        Json{{"kind", "paragraph"},
             {"align", "justify"},
             {"runs", {{{"text", "x"}, {"sizePt", 10.25}, {"italic", true}}}}},
        blocco_paragrafo("number", {{{"text", "dopo"}}}),
        Json{{"kind", "table"}, {"rows", Json::array()}},
        blocco_paragrafo("number", {{{"text", "ancora"}}}),
        immagine(png, 50, ""),
        immagine(png, 0, "left"),
        immagine(png, 150, "right"),
        immagine(base64_encode(imgtest::jpeg_rgb(40, 20)), 100, "center"),
        immagine("data:image/png;base64," + png, 50, ""),
        immagine(base64_encode(webp_rgb(8, 8)), 50, ""),
        immagine(base64_encode("ciao"), 50, ""),
        immagine("", 50, ""),
        Json{{"kind", "table"}, {"rows", {riga20}}},
    });
    // Two more letters than the alphabet has, to show the marker starting again at "a" after "z".
    for (int i = 0; i < 28; ++i) blocks.push_back(blocco_paragrafo("letter", {{{"text", "l"}}}));
    const fs::path file = esporta(blocks, "r.docx");
    const std::vector<Json> body = corpo(file);
    std::size_t k = 0;
    // Returns the next paragraph and moves on. At the end of the body, or on a table, it returns a
    // paragraph without runs and leaves `k` where it is, so the comparison reports the mismatch
    // and nothing is read out of range.
    const auto next_p = [&]() -> Json {
        EXPECT_LT(k, body.size());
        if (k >= body.size() || !body[k].contains("p")) return Json{{"runs", Json::array()}};
        return body[k++]["p"];
    };
    const auto testo = [&]() { return docxtest::text_of(next_p()); };

    EXPECT_EQ(testo(), "1.  uno");
    EXPECT_EQ(testo(), "2.  due");
    // The empty first run of the bullet adds nothing between marker and text. The bullet also ends
    // the numbering, so "tre" starts again at 1.
    EXPECT_EQ(testo(), "\u2022  pun");
    EXPECT_EQ(testo(), "1.  tre");
    EXPECT_EQ(testo(), "");
    ASSERT_TRUE(body[k].contains("tbl"));
    const Json tabella = body[k++]["tbl"];
    // Three columns share 9000 equally. The count comes from the longest row: the second has one
    // cell and is filled up to three with empty ones.
    EXPECT_EQ(tabella["grid"], Json::parse("[3000,3000,3000]"));
    ASSERT_EQ(tabella["rows"].size(), 2u);
    EXPECT_EQ(tabella["rows"][1].size(), 3u);
    EXPECT_EQ(docxtest::text_of(tabella["rows"][0][0][0]), "a");
    EXPECT_EQ(tabella["rows"][0][0][0]["runs"][0]["b"], false);
    // Sizes are read in half-points: 18 is 9 pt.
    EXPECT_EQ(tabella["rows"][0][0][0]["runs"][0]["sz"], 18);
    EXPECT_EQ(docxtest::text_of(tabella["rows"][1][2][0]), "");
    EXPECT_EQ(testo(), "");

    Json p = next_p();  // a number paragraph without runs: the marker alone
    ASSERT_EQ(p["runs"].size(), 1u);
    // The whole object is compared, so a font, colour or underline appearing on the marker would
    // fail here as well.
    EXPECT_EQ(p["runs"][0], Json::parse(R"({"t":"1.  ","sz":20,"szCs":20,"b":false,"bCs":false,
                                              "i":false})"));

    p = next_p();  // h2: bold always; the run's own size, underline and font
    // Three runs went in; the empty one in the middle leaves no trace.
    ASSERT_EQ(p["runs"].size(), 2u);
    // 12 pt reads as 24. The ampersand and quotes in the font name check the escaping in an XML
    // attribute.
    EXPECT_EQ(p["runs"][0], Json::parse(R"({"t":"Titolo","sz":24,"szCs":24,"b":true,"bCs":true,
        "i":false,"u":"single","font":"A&B \"x\"","fontHAnsi":"A&B \"x\""})"));
    EXPECT_EQ(p["runs"][1]["t"], " fine ");
    // This run states no size and takes the 15 pt of the h2 style, while the first run's own 12 pt
    // won over it.
    EXPECT_EQ(p["runs"][1]["sz"], 30);
    EXPECT_EQ(p["runs"][1]["b"], true);

    p = next_p();  // note: italic and grey always
    EXPECT_EQ(p["runs"][0]["sz"], 24);
    EXPECT_EQ(p["runs"][0]["i"], true);
    EXPECT_EQ(p["runs"][0]["b"], false);
    EXPECT_EQ(p["runs"][0]["color"], "808080");
    EXPECT_EQ(p["runs"][1]["sz"], 18);
    EXPECT_EQ(p["runs"][1]["color"], "808080");

    p = next_p();
    EXPECT_EQ(p["jc"], "JUSTIFY");
    // 10.25 pt are 20.5 half-points, rounded up to 21.
    EXPECT_EQ(p["runs"][0]["sz"], 21);
    EXPECT_EQ(p["runs"][0]["szCs"], 21);
    EXPECT_EQ(p["runs"][0]["i"], true);

    EXPECT_EQ(testo(), "1.  dopo");
    EXPECT_EQ(testo(), "1.  ancora");  // a table without rows writes nothing but ends the list

    // Extents in EMU, 360000 to a centimetre. The full width is 6120000 (17 cm), to which 150 % is
    // cut; 0 % prints like 50 %. Heights keep the proportions: 3060000 × 600 / 800 = 2295000. An
    // empty alignment centres the picture, "left" writes none.
    const struct {
        std::int64_t cx, cy;
        const char* jc;
    } figure[] = {{3060000, 2295000, "CENTER"},
                  {3060000, 2295000, nullptr},
                  {6120000, 4590000, "RIGHT"},
                  {6120000, 3060000, "CENTER"}};
    for (const auto& f : figure) {
        p = next_p();
        ASSERT_EQ(p["runs"].size(), 1u);
        ASSERT_TRUE(p["runs"][0].contains("img")) << p.dump();
        const Json& img = p["runs"][0]["img"];
        EXPECT_EQ(img[0], f.cx);
        EXPECT_EQ(img[1], f.cy);
        EXPECT_EQ(img[2], "image/png");
        EXPECT_EQ(p["jc"], f.jc == nullptr ? Json() : Json(f.jc));
    }
    // `p` still holds the last picture of the loop.
    EXPECT_EQ(p["runs"][0]["img"][3], 40);  // the JPEG, embedded as PNG of its own pixels

    // The prefix of a data URL is not Base64, so the first block gets a text of its own. The WebP
    // and the plain word do decode from Base64 but are no picture the export accepts.
    for (const char* avviso : {"[immagine non leggibile]", "[immagine non supportata]",
                               "[immagine non supportata]", "[immagine non supportata]"}) {
        p = next_p();
        EXPECT_EQ(docxtest::text_of(p), avviso);
        EXPECT_EQ(p["runs"][0]["sz"], 18);
        // The notice is not centred, though a picture with the same empty alignment would be.
        EXPECT_EQ(p["jc"], nullptr);
    }

    EXPECT_EQ(testo(), "");
    ASSERT_TRUE(body[k].contains("tbl"));
    // An equal share of 9000 among twenty columns would be 450; the grid holds 600 for each, so a
    // wide table grows beyond that width.
    EXPECT_EQ(body[k++]["tbl"]["grid"], Json(std::vector<int>(20, 600)));
    EXPECT_EQ(testo(), "");

    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(testo(), std::string(1, static_cast<char>('a' + i % 26)) + ".  l");
    // Then the signatures.
    EXPECT_EQ(testo(), "");
    EXPECT_NE(testo().find("lì"), std::string::npos);

    // The page setup is checked in the raw XML, in twentieths of a point: 11906 × 16838 is A4,
    // 1701 is 30 mm and 1985 is 35 mm.
    const std::string xml =
        docxtest::run_command("unzip -p '" + file.string() + "' word/document.xml");
    EXPECT_NE(xml.find("<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1985\" "
                       "w:right=\"1701\" w:bottom=\"1701\" w:left=\"1701\" w:header=\"851\" "
                       "w:footer=\"992\""),
              std::string::npos);
    EXPECT_EQ(xml.find("ignorato"), std::string::npos);  // the stored body is never read
    // Exporting a report leaves no row in this table.
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
    // LibreOffice opens the package, pictures and all.
    const std::vector<std::string> lo = docxtest::libreoffice_texts(b.dir, {file});
    EXPECT_NE(lo.at(0).find("RELAZIONE SULLA STRASSE"), std::string::npos);
    EXPECT_NE(lo.at(0).find("1.  ancora"), std::string::npos);
}

// Each kind of picture at an ordinary size is printed at its own size; GIFs whose image carries
// no data, small or huge, leave the fallback line in their place.
TEST_F(RelazioneDocxRicca, EveryKindOfPicturePrintsAtItsSizeAndEmptyGifsFallBack) {
    const Json blocks = Json::array({
        immagine(base64_encode(gif(64, 64)), 50, ""),
        immagine(base64_encode(tiff(b.dir / "t.tif", 2000, 2000, true)), 50, ""),
        immagine(base64_encode(bmp(1000, 1000)), 50, ""),
        immagine(base64_encode(imgtest::png_rgba(4000, 4000)), 50, ""),
        immagine(base64_encode(imgtest::jpeg_rgb(1000, 800, true)), 50, ""),
        immagine(base64_encode(gif(64, 64, false)), 50, ""),
        immagine(base64_encode(gif(11000, 11000, false)), 50, ""),
    });
    const fs::path file = esporta(blocks, "kinds.docx");
    // Lists the names in the package and counts those under word/media: five pictures for seven
    // blocks, so the two empty GIFs embed nothing.
    EXPECT_EQ(docxtest::run_command("unzip -Z1 '" + file.string() + "' | grep -c '^word/media/'"),
              "5\n");
    const std::vector<Json> body = corpo(file);
    ASSERT_GE(body.size(), 7u);
    // In the order of the blocks, since entry i is compared with body[i]. Values 3 and 4 of "img"
    // are the pixel size, which re-encoding must not change, unlike the printed size that follows
    // from pct.
    const std::pair<int, int> sizes[] = {
        {64, 64}, {2000, 2000}, {1000, 1000}, {4000, 4000}, {1000, 800}};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const Json& runs = body[i]["p"]["runs"];
        ASSERT_EQ(runs.size(), 1u) << i;
        ASSERT_TRUE(runs[0].contains("img")) << i << ": " << runs.dump();
        EXPECT_EQ(runs[0]["img"][3], sizes[i].first) << i;
        EXPECT_EQ(runs[0]["img"][4], sizes[i].second) << i;
    }
    for (std::size_t i : {5u, 6u}) {
        EXPECT_EQ(docxtest::text_of(body[i]["p"]), "[immagine non supportata]") << i;
        EXPECT_FALSE(body[i]["p"]["runs"][0].contains("img")) << i;
    }
}

TEST_F(RelazioneDocxRicca, EmptyBlocksGiveHeaderThenSignaturesAndFailuresKeepTheTarget) {
    // With no blocks, what remains after the header is the empty paragraph and the line that also
    // closes a full document.
    const std::vector<Json> body = corpo(esporta(Json::array(), "vuota.docx"));
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(docxtest::text_of(body[0]["p"]), "");
    EXPECT_NE(docxtest::text_of(body[1]["p"]).find("lì"), std::string::npos);

    const fs::path file = out / "esiste.docx";
    docxtest::write_bytes(file, "precedente");
    // Two ways to fail: an id that no report has, and an existing report with a block whose kind
    // is a number instead of a text.
    for (const char* id : {"manca", "r"}) {
        const Json blocks = std::string(id) == "r" ? Json::parse(R"([{"kind":1}])") : Json::array();
        b.error("export_relazione_rich_docx",
                Json{{"relazioneId", id}, {"outPath", file.string()}, {"blocks", blocks}}.dump());
    }
    // The target existed before both calls and must keep its bytes, so a failed export may neither
    // truncate it nor replace it.
    EXPECT_EQ(read_file(file), "precedente");
}

}  // namespace
