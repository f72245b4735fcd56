// The print-header commands on a real database, and the letterhead they put on the next
// Word document without a restart.
#include "commands/preferenze_stampa.h"

#include <gtest/gtest.h>

#include "command_test_support.h"
#include "docx_test_support.h"
#include "export/docx_blocchi.h"
#include "export/print_header.h"

namespace {

using cmdtest::Backend;

// The print header is a process-wide setting, so a test that turns it on would leave its
// letterhead to the tests that follow. The destructor also runs when an ASSERT leaves the test
// early.
struct PrintHeaderReset {
    ~PrintHeaderReset() { store_print_header(false, ""); }
};

TEST(PrintHeader, ReadsStoredValuesAndOnlyExactly1IsOn) {
    PrintHeaderReset reset;
    Backend b;
    EXPECT_EQ(b.ok("get_print_header"), R"({"enabled":false,"text":""})");
    // These values are written past the command, to pin how it reads them: the stored text is
    // neither trimmed nor parsed as a boolean, so "1 " is off as well.
    for (const char* stored : {"true", "on", "1 ", "0"}) {
        b.exec(std::string("INSERT INTO app_meta(key,value) VALUES('print_header_enabled','") +
               stored + "') ON CONFLICT(key) DO UPDATE SET value=excluded.value");
        EXPECT_EQ(b.ok("get_print_header"), R"({"enabled":false,"text":""})") << stored;
    }
    // The text is kept as typed, with its outer blanks and empty lines; they are dropped when a
    // document is built.
    EXPECT_EQ(b.ok("set_print_header", R"({"enabled":true,"text":"  Studio\n\nVia Roma  \n"})"),
              "null");
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='print_header_enabled'"), "1");
    EXPECT_EQ(b.ok("get_print_header"), R"({"enabled":true,"text":"  Studio\n\nVia Roma  \n"})");
    // Off keeps the text; the stored switch is "0".
    EXPECT_EQ(b.ok("set_print_header", R"({"enabled":false,"text":"  Studio\n\nVia Roma  \n"})"),
              "null");
    EXPECT_EQ(b.query_text("SELECT value FROM app_meta WHERE key='print_header_enabled'"), "0");
    EXPECT_EQ(b.ok("get_print_header"), R"({"enabled":false,"text":"  Studio\n\nVia Roma  \n"})");

    EXPECT_EQ(b.error("set_print_header", R"({"enabled":"si","text":""})"),
              "invalid args `enabled` for command `set_print_header`: invalid type: string "
              "\"si\", expected a boolean");
}

TEST(PrintHeader, ASavedLetterheadHeadsTheNextDocumentWithoutRestart) {
    PrintHeaderReset reset;
    dbtest::TempDir dir;
    Backend b;
    // Builds a small document in this process and reads its paragraphs back. No letterhead is
    // passed in, so one that appears can only come from the shared setting.
    const auto header_texts = [&](const std::string& name) {
        DocxDocument doc;
        add_intestazione_docx(doc, IntestazioneDocumento{}, "", "T", Lingua::It);
        Result<std::string> bytes = pack_docx(doc);
        EXPECT_TRUE(bytes);
        docxtest::write_bytes(dir / name, bytes ? *bytes : "");
        std::vector<std::string> texts;
        for (const Json& p : docxtest::paragraphs(docxtest::python_docx(dir / name)))
            texts.push_back(docxtest::text_of(p));
        return texts;
    };
    const std::vector<std::string> plain = {"Oggetto: ", "", "T", ""};
    EXPECT_EQ(header_texts("a.docx"), plain);
    ASSERT_EQ(b.ok("set_print_header", R"({"enabled":true,"text":"Studio\n\n  Via Roma 1 \n"})"),
              "null");
    // Each line is trimmed and blank ones are left out; one empty paragraph then parts the
    // letterhead from the usual heading.
    const std::vector<std::string> with_letterhead = {
        "Studio", "Via Roma 1", "", "Oggetto: ", "", "T", ""};
    EXPECT_EQ(header_texts("b.docx"), with_letterhead);
    // The switch is on, but no line is left after trimming, so not even the separating paragraph
    // is added.
    ASSERT_EQ(b.ok("set_print_header", R"({"enabled":true,"text":" \n\n "})"), "null");
    EXPECT_EQ(header_texts("c.docx"), plain);
}

TEST(PrintHeader, AFailedSaveChangesNeitherTheDatabaseNorTheSetting) {
    PrintHeaderReset reset;
    Backend b;
    ASSERT_EQ(b.ok("set_print_header", R"({"enabled":false,"text":"vecchio"})"), "null");
    // Refuses the text row alone, so the save fails halfway, after the switch has been written.
    b.exec(
        "CREATE TRIGGER no_text BEFORE INSERT ON app_meta WHEN NEW.key='print_header_text' "
        "BEGIN SELECT RAISE(ABORT, 'scrittura rifiutata'); END;");
    EXPECT_EQ(b.error("set_print_header", R"({"enabled":true,"text":"nuovo"})"),
              "errore database: scrittura rifiutata");
    // The switch written first was rolled back with the failed text.
    EXPECT_EQ(b.ok("get_print_header"), R"({"enabled":false,"text":"vecchio"})");
    // The database was checked above; this is the copy in memory that documents use. The handle is
    // declared after `reset`, so it is gone before `reset` stores the setting again.
    auto header = lock_print_header();
    EXPECT_FALSE(header->enabled);
    EXPECT_EQ(header->text, "vecchio");
}

}  // namespace
