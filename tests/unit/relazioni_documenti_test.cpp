// The plain Word document of a technical report through the command table on a real database,
// read back by python-docx and from word/document.xml.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "text/maiuscole.h"

namespace {

namespace fs = std::filesystem;

// The mapping works on whole characters, so ß becomes SS and the result can be longer than the
// input. A byte that is not valid UTF-8 is replaced by U+FFFD and the text after it is still
// raised. The literal is split after \xff because a hex escape takes as many digits as follow, and
// b is one.
TEST(Maiuscole, FullUnicodeCaseMapping) {
    const struct {
        const char* in;
        const char* out;
    } casi[] = {{"Relazione sulla Straße", "RELAZIONE SULLA STRASSE"},
                {"perché città", "PERCHÉ CITTÀ"},
                {"", ""},
                {"a\xff"
                 "b",
                 "A\uFFFDB"}};
    for (const auto& c : casi) EXPECT_EQ(to_upper_unicode(c.in), c.out) << c.in;
}

struct RelazioneDocx : ::testing::Test {
    cmdtest::Backend b;
    // Declared after b because it is built from b.dir, and members are initialised in the order
    // they are declared.
    fs::path out = b.dir / "out";
    void SetUp() override {
        fs::create_directories(out);
        // The body of r mixes CR LF, a blank line, literal markup and a closing LF; v has no body
        // at all.
        b.exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES "
            "('p', 'Scuola', 't', 't');"
            "INSERT INTO relazioni (id, project_id, titolo, corpo, posizione) VALUES "
            "('r', 'p', 'Relazione sulla Straße', 'uno' || char(13) || char(10) || 'due' || "
            "char(10) || char(10) || '<p>Testo</p>' || char(10), 0),"
            "('v', 'p', 'Vuota', '', 1);");
    }
    std::vector<std::string> righe(const fs::path& file) {
        std::vector<std::string> out;
        const Json letto = docxtest::python_docx(file);
        for (const Json& p : docxtest::paragraphs(letto)) out.push_back(docxtest::text_of(p));
        return out;
    }
};

TEST_F(RelazioneDocx, BodyLinesAreTextUnderTheTitleInCapitals) {
    const fs::path file = out / "r.docx";
    EXPECT_EQ(b.ok("export_relazione_docx",
                   Json{{"relazioneId", "r"}, {"outPath", file.string()}}.dump()),
              "null");
    const Json letto = docxtest::python_docx(file);
    const std::vector<Json> paragrafi = docxtest::paragraphs(letto);
    std::vector<std::string> testi;
    for (const Json& p : paragrafi) testi.push_back(docxtest::text_of(p));
    const auto titolo = std::find(testi.begin(), testi.end(), "RELAZIONE SULLA STRASSE");
    ASSERT_NE(titolo, testi.end());
    // Two past the title: the title's own paragraph and the empty one under it are skipped.
    const std::size_t i = static_cast<std::size_t>(titolo - testi.begin()) + 2;
    EXPECT_EQ(std::vector<std::string>(testi.begin() + i, testi.begin() + i + 4),
              (std::vector<std::string>{"uno", "due", "", "<p>Testo</p>"}));
    // The blank line at i + 2 is checked too, so even an empty paragraph must carry a run with its
    // size.
    for (std::size_t k = i; k < i + 4; ++k) {
        EXPECT_EQ(paragrafi[k]["runs"][0]["sz"], 20);
        EXPECT_EQ(paragrafi[k]["runs"][0]["szCs"], 20);
        EXPECT_EQ(paragrafi[k]["jc"], nullptr);
    }
    EXPECT_EQ(testi.at(i + 4), "");  // the signature block follows
    // The report's own A4 section.
    EXPECT_EQ(letto["page"], Json::parse("[11906,16838,1701]"));
    // The margins are in twentieths of a point: 1701 is 3 cm and 1985 is 3.5 cm. The search is on
    // the raw text, so the order of the attributes counts.
    EXPECT_NE(docxtest::run_command("unzip -p '" + file.string() + "' word/document.xml")
                  .find("<w:pgMar w:top=\"1985\" w:right=\"1701\" w:bottom=\"1701\" "
                        "w:left=\"1701\" w:header=\"851\" w:footer=\"992\""),
              std::string::npos);
    EXPECT_EQ(b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 0);
}

TEST_F(RelazioneDocx, EmptyBodyAndFailures) {
    const fs::path file = out / "v.docx";
    b.ok("export_relazione_docx", Json{{"relazioneId", "v"}, {"outPath", file.string()}}.dump());
    const std::vector<std::string> testi = righe(file);
    const auto titolo = std::find(testi.begin(), testi.end(), "VUOTA");
    ASSERT_NE(titolo, testi.end());
    // Title, its empty paragraph, then the signatures' empty paragraph at once.
    EXPECT_EQ(*(titolo + 1), "");
    EXPECT_EQ(*(titolo + 2), "");
    // With no body nothing stands between the title and the signatures: the line holding lì is
    // already the third paragraph after it.
    EXPECT_NE((titolo + 3)->find("lì"), std::string::npos);

    EXPECT_EQ(
        b.error("export_relazione_docx",
                Json{{"relazioneId", "manca"}, {"outPath", (out / "x.docx").string()}}.dump()),
        "risorsa non trovata: relazione manca");
    EXPECT_EQ(
        b.error("export_relazione_docx",
                Json{{"relazioneId", "r"}, {"outPath", (out / "no" / "x.docx").string()}}.dump())
            .rfind("errore I/O: ", 0),
        0u);
    // x.docx in the existing folder belongs to the unknown report: the refusal must come without
    // leaving a file.
    EXPECT_FALSE(fs::exists(out / "x.docx"));
}

}  // namespace
