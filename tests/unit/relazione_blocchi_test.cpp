// The blocks of the rich report documents: the reader's defaults, and the refusals through the
// command table, before the report is read and before any file exists.
#include "export/relazione_blocchi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ipc/dispatch.h"
#include "command_test_support.h"

namespace {

namespace fs = std::filesystem;

// The four elements decode in one call, so one wrongly rejected key fails the whole test. Keys
// that belong to another kind carry values of the wrong type on purpose: a reader that checked
// them would refuse the request.
TEST(RelazioneBlocchi, DefaultsKindAnywhereAndOtherKeysIgnored) {
    Json richiesta = Json::parse(R"([
        {"kind": "paragraph"},
        {"runs": [{"text": " a ", "sizePt": 12}], "rows": 5, "data": 1, "kind": "paragraph"},
        {"kind": "image", "data": "QUJD", "runs": "x"},
        {"kind": "table", "rows": [[], ["a", "b"]]}])");
    // The decoder takes the parsed tree by mutable reference and takes strings out of it, so
    // richiesta is partly emptied after this call and must not be decoded again.
    const auto blocks = decode_rel_blocks(richiesta);
    ASSERT_TRUE(blocks) << blocks.error().cause;
    ASSERT_EQ(blocks->size(), 4u);
    // std::get throws if the variant holds another type, so each of these accesses also checks
    // that the block kept its kind and its position.
    const auto& vuoto = std::get<RelParagrafo>((*blocks)[0]);
    EXPECT_TRUE(vuoto.style.empty() && vuoto.align.empty() && vuoto.list.empty());
    EXPECT_TRUE(vuoto.runs.empty());
    // Here kind comes last, after a numeric rows and data that a paragraph does not use. The
    // spaces around the text must survive untrimmed.
    const RelRun& run = std::get<RelParagrafo>((*blocks)[1]).runs.at(0);
    EXPECT_EQ(run.text, " a ");
    EXPECT_EQ(run.size_pt, 12);
    EXPECT_FALSE(run.bold || run.italic || run.underline);
    EXPECT_TRUE(run.font.empty());
    const auto& img = std::get<RelImmagine>((*blocks)[2]);
    EXPECT_EQ(img.data, "QUJD");
    EXPECT_EQ(img.pct, 0);
    EXPECT_TRUE(img.align.empty());
    // An empty row stays in the table as a row with no cells; dropping it would shift the rows
    // after it.
    EXPECT_EQ(std::get<RelTabella>((*blocks)[3]).rows,
              (std::vector<std::vector<std::string>>{{}, {"a", "b"}}));
    // The long texts were moved out of the request, not copied.
    EXPECT_TRUE(richiesta[2]["data"].get_ref<const std::string&>().empty());
    // get_ref throws unless the node is still a string, so the cell that held "a" must remain a
    // string node, now empty.
    EXPECT_TRUE(richiesta[3]["rows"][1][0].get_ref<const std::string&>().empty());
    Json vuota = Json::array();
    // A document with no blocks is valid and gives an empty list, not an error.
    EXPECT_TRUE(decode_rel_blocks(vuota)->empty());
}

TEST(RelazioneBlocchi, RefusalsComeFirstAndWriteNothing) {
    cmdtest::Backend b;
    // Report r exists, so a refusal that names it cannot come from the lookup; manca is never
    // inserted and stands for the unknown report.
    b.exec(
        "INSERT INTO projects (id, name, created_at, updated_at) VALUES ('p','P','t','t');"
        "INSERT INTO relazioni (id, project_id, titolo, corpo, posizione) "
        "VALUES ('r','p','R','',0)");
    const fs::path out = b.dir / "out.pdf";
    // Each row pairs raw JSON for the blocks argument with the end of the expected message. The
    // second row is a JSON string whose content looks like an array: it is still refused as a
    // string.
    const struct {
        const char* blocks;
        const char* cause;
    } casi[] = {
        {R"({"kind":"paragraph"})", "invalid type: map, expected a sequence"},
        {R"("[]")", "invalid type: string \"[]\", expected a sequence"},
        {R"([{"text":"x"}])", "missing field `kind`"},
        {R"([{"kind":"Paragraph"}])",
         "unknown variant `Paragraph`, expected one of `paragraph`, `image`, `table`"},
        {R"([{"kind":"paragraph","runs":[{"text":"a","sizePt":null}]}])",
         "invalid type: null, expected f64"},
        {R"([{"kind":"paragraph","runs":[{"bold":"yes"}]}])",
         "invalid type: string \"yes\", expected a boolean"},
        {R"([{"kind":"paragraph","runs":{}}])", "invalid type: map, expected a sequence"},
        {R"([{"kind":"table","rows":[["a",5]]}])", "invalid type: integer `5`, expected a string"},
        {R"([{"kind":"table","rows":["a"]}])", "invalid type: string \"a\", expected a sequence"},
        {R"([{"kind":"image","pct":"50"}])", "invalid type: string \"50\", expected f64"},
        {R"([{"kind":"image","data":null}])", "invalid type: null, expected a string"},
        // The first bad element ends the reading.
        {R"([{"kind":"paragraph"},{"kind":"x"},{"text":1}])",
         "unknown variant `x`, expected one of `paragraph`, `image`, `table`"},
    };
    for (const char* command : {"export_relazione_rich_pdf", "export_relazione_rich_docx"}) {
        for (const auto& c : casi) {
            // An unknown report too: the blocks are read before the report.
            const std::string args = R"({"relazioneId":"manca","outPath":")" + out.string() +
                                     R"(","blocks":)" + c.blocks + "}";
            // The first row with the PDF command must give: invalid args `blocks` for command
            // `export_relazione_rich_pdf`: invalid type: map, expected a sequence.
            EXPECT_EQ(b.error(command, args), "invalid args `blocks` for command `" +
                                                  std::string(command) + "`: " + c.cause)
                << c.blocks;
        }
        // Leaving blocks out is an error, unlike passing an empty array.
        EXPECT_EQ(b.error(command, R"({"relazioneId":"r","outPath":")" + out.string() + "\"}"),
                  "invalid args `blocks` for command `" + std::string(command) + "`: command " +
                      command + " missing required key blocks");
        // A key given twice is refused by the request's parser, naming the argument.
        const auto twice = parse_command_args(
            command, R"({"blocks":[{"kind":"paragraph","runs":[{"bold":true,"bold":false}]}]})");
        ASSERT_FALSE(twice);
        // rfind with position 0 returns 0 only when the text starts with the prefix, so the
        // parser's own wording after it is left open.
        EXPECT_EQ(twice.error().rfind(
                      "invalid args `blocks` for command `" + std::string(command) + "`: ", 0),
                  0u)
            << twice.error();

        // An empty array passes the decoding, which lets the report lookup be the step that fails.
        EXPECT_EQ(b.error(command, R"({"relazioneId":"manca","outPath":")" + out.string() +
                                       R"(","blocks":[]})"),
                  "risorsa non trovata: relazione manca");
        // With valid blocks and an existing report, the relative path is what remains to be
        // refused.
        EXPECT_EQ(b.error(command, R"({"relazioneId":"r","outPath":"rel/out.pdf","blocks":[]})")
                      .rfind("errore: percorso non assoluto: ", 0),
                  0u);
        // This path is absolute but its parent folder does not exist, so the failure is an I/O
        // error.
        EXPECT_EQ(b.error(command, R"({"relazioneId":"r","outPath":")" +
                                       (b.dir / "manca" / "x").string() + R"(","blocks":[]})")
                      .rfind("errore I/O: ", 0),
                  0u);
    }
    // Checked after both commands have run: no refusal left an output file, and the failed write
    // did not create the missing folder.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(b.dir / "manca"));
}

}  // namespace
