// The register of issued documents: registering, listing and verifying, on a real database with
// real files.
#include "commands/documenti_emessi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "command_test_support.h"
#include "db/load.h"
#include "docx_test_support.h"
#include "export/registro_emessi.h"
#include "file_test_support.h"
#include "text/base64.h"
#include "text/digest.h"

namespace {

using cmdtest::Backend;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A small PDF as a writer ends it, and the same file after a signing tool appended an
// incremental update with a signature dictionary.
const std::string kPdf =
    "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
    "xref\n0 3\n0000000000 65535 f \ntrailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n9\n%%EOF\n";
// Meant to be appended to kPdf unchanged, as an incremental update is: the original bytes stay a
// prefix of the signed file. /Prev 9 repeats the startxref value of kPdf. The text ends in CR LF
// on purpose, because one case below cuts those two characters and puts a single LF in their
// place.
const std::string kSignedUpdate =
    "3 0 obj\n<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached "
    "/ByteRange [0 180 8372 120] /Contents <308006092a864886f70d010702a0803080020101> >>\n"
    "endobj\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 4 /Root 1 0 R /Prev 9 >>\n"
    "startxref\n200\n%%EOF\r\n";

// Shared fixture: a database holding two projects and a temporary folder for the files to register
// or verify. Only project 'p' has a bill ('c') and a progress record ('s1'), so registrations for
// 'q' pass no computo.
struct Registro {
    Backend b;
    dbtest::TempDir files;

    // Foreign keys are enforced, so parents go in before children: projects, then the bill that
    // names 'p', then the sal that names 'c'.
    Registro() {
        b.exec(
            "INSERT INTO projects (id, name, created_at, updated_at) VALUES "
            "('p','P','t','t'),('q','Q','t','t');"
            "INSERT INTO computi (id, project_id, titolo) VALUES ('c','p','Computo');"
            "INSERT INTO sal (id, computo_id, numero, created_at) VALUES ('s1','c',1,'t');");
    }

    std::filesystem::path file(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = files / name;
        docxtest::write_bytes(path, bytes);
        return path;
    }

    // Registration hands back nothing to check: a failure shows only as a line on standard error
    // and a row that is not there. The lock lasts just for this call and is released on return.
    void registra(const std::string& project, const std::optional<std::string>& computo,
                  const std::string& tipo, const std::filesystem::path& path) {
        DbLock lock(*b.app.db);
        register_documento_emesso(lock.conn(), project, computo, tipo, path);
    }

    // Goes through the command with JSON arguments, as a caller would, and expects success. A file
    // that is not recognised is still a success, with esito "sconosciuto"; unreadable paths are
    // tested through b.error instead.
    Json verifica(const std::string& project, const std::filesystem::path& path) {
        return b.ok_json("verifica_documento",
                         Json{{"projectId", project}, {"path", path.string()}}.dump());
    }
};

// Listing is scoped to one project, and an unknown project gives an empty list rather than an
// error.
TEST(DocumentiEmessi, RegistersListsNewestFirstAndReportsFailuresOnlyOnStderr) {
    Registro r;
    EXPECT_EQ(r.b.ok("list_documenti_emessi", R"({"projectId":"p"})"), "[]");
    EXPECT_EQ(r.b.ok("list_documenti_emessi", R"({"projectId":"sconosciuto"})"), "[]");

    const auto pdf = r.file("Libretto.pdf", kPdf);
    r.registra("p", "c", "Libretto delle misure", pdf);
    // The space after \x04 matters: a hex escape takes in every hex digit that follows, so an 'a'
    // directly after it would become part of the escape. The accented name checks that UTF-8
    // survives the trip through path, database and JSON.
    const auto other = r.file("Riparto è.docx", "PK\x03\x04 altro");
    r.registra("p", std::nullopt, "Riparto della spesa", other);
    // The same file registered for a second project gets its own row, which must not appear in the
    // list of 'p'.
    r.registra("q", std::nullopt, "Riparto della spesa", other);

    const Json list = r.b.ok_json("list_documenti_emessi", R"({"projectId":"p"})");
    ASSERT_EQ(list.size(), 2u);
    std::vector<std::string> keys;
    for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
    // Compared as a sequence, so the order of the fields is fixed here as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "projectId", "computoId", "tipo", "nomeFile",
                                              "sha256", "byte", "createdAt", "dopoCopia",
                                              "certificato"}));
    // Same second: the later insertion comes first.
    EXPECT_EQ(list[0]["tipo"], "Riparto della spesa");
    EXPECT_TRUE(list[0]["computoId"].is_null());
    EXPECT_EQ(list[0]["nomeFile"], "Riparto è.docx");
    EXPECT_EQ(list[1]["computoId"], "c");
    EXPECT_EQ(list[1]["sha256"], sha256_hex(kPdf));
    EXPECT_EQ(list[1]["byte"], kPdf.size());
    // The length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(list[1]["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(list[1]["createdAt"].get<std::string>().size(), 20u);  // 2026-01-01T00:00:00Z

    // A missing file and an unknown project: one line each on standard error, no row.
    CaptureStderr();
    r.registra("p", std::nullopt, "X", r.files / "manca.pdf");
    // The PDF exists and can be read, so this failure comes from the insert and not from the file.
    r.registra("nessuno", std::nullopt, "X", pdf);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err,
              "documento non annotato nel registro delle impronte: errore I/O: No such file or "
              "directory (os error 2)\n"
              "documento non annotato nel registro delle impronte: errore database: FOREIGN KEY "
              "constraint failed\n");
    // Two rows for 'p' and one for 'q': the two failed calls added nothing.
    EXPECT_EQ(r.b.query_int("SELECT COUNT(*) FROM documenti_emessi"), 3);

    // The rows go with their project.
    r.b.exec("DELETE FROM projects WHERE id='p'");
    EXPECT_EQ(r.b.ok("list_documenti_emessi", R"({"projectId":"p"})"), "[]");
}

// The signed cases keep all 191 bytes of kPdf as an untouched prefix and differ only in what
// follows. The others break the prefix, the tail or the project.
TEST(DocumentiEmessi, VerifiesOriginalSignedAndUnknownFiles) {
    Registro r;
    const auto pdf = r.file("Libretto.pdf", kPdf);
    r.registra("p", "c", "Libretto delle misure", pdf);
    const std::string registered = sha256_hex(kPdf);

    std::string changed = kPdf;
    // Offset 20 is the slash of the first "/Type", which becomes a dot (0x2F to 0x2E). The length
    // stays 191, so only the digest can tell the two files apart.
    changed[20] ^= 1;
    const auto altro = r.file("altro.pdf", "%PDF-1.7 di un altro progetto\n%%EOF\n");
    r.registra("q", std::nullopt, "Riparto della spesa", altro);

    struct Case {
        std::string name;
        std::string bytes;
        std::string esito;
    };
    // "spazzatura.pdf" has the intact prefix but no signature after it, so a matching prefix is
    // not enough. "corto.pdf" lacks just the final newline: 190 bytes cannot match a document of
    // 191.
    const Case cases[] = {
        {"copia.pdf", kPdf, "originale"},
        {"firmato.pdf", kPdf + kSignedUpdate, "firmato"},
        {"firmato-lf.pdf", kPdf + kSignedUpdate.substr(0, kSignedUpdate.size() - 2) + "\n",
         "firmato"},
        {"spazzatura.pdf", kPdf + "junk appended after the end of the file", "sconosciuto"},
        // A signature dictionary followed by more content is not a signed original.
        {"firmato-poi-altro.pdf", kPdf + kSignedUpdate + "4 0 obj\n<<>>\nendobj\n", "sconosciuto"},
        {"un-byte.pdf", changed, "sconosciuto"},
        {"corto.pdf", kPdf.substr(0, kPdf.size() - 1), "sconosciuto"},
        {"altro-progetto.pdf", "%PDF-1.7 di un altro progetto\n%%EOF\n", "sconosciuto"},
    };
    for (const Case& c : cases) {
        const auto path = r.file(c.name, c.bytes);
        const Json e = r.verifica("p", path);
        std::vector<std::string> keys;
        for (auto it = e.begin(); it != e.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys,
                  (std::vector<std::string>{"esito", "tipo", "nomeFile", "emessoIl", "sha256"}));
        EXPECT_EQ(e["esito"], c.esito) << c.name;
        // An unknown file is described by its own name and digest, with type and date left empty.
        if (c.esito == "sconosciuto") {
            EXPECT_EQ(e["tipo"], "") << c.name;
            EXPECT_EQ(e["emessoIl"], "") << c.name;
            EXPECT_EQ(e["nomeFile"], c.name);
            EXPECT_EQ(e["sha256"], sha256_hex(c.bytes)) << c.name;
        } else {
            // A recognised file is described by its register row: the name it was issued under and
            // the digest of the original, even when the file checked is the longer signed one.
            EXPECT_EQ(e["tipo"], "Libretto delle misure") << c.name;
            EXPECT_EQ(e["nomeFile"], "Libretto.pdf") << c.name;
            EXPECT_EQ(e["sha256"], registered) << c.name;
            EXPECT_FALSE(e["emessoIl"].get<std::string>().empty());
        }
    }
}

// Signed envelopes made by `openssl cms -sign` with a self-signed key made here: a command line
// run in the test's folder, which must succeed.
struct Firmatario {
    std::filesystem::path dir;

    // The folder must exist before the first command, which changes into it. Key and certificate
    // are made once, so every envelope from one object has the same signer. -nodes leaves the key
    // without a passphrase, so openssl never stops to ask for one.
    explicit Firmatario(const std::filesystem::path& d) : dir(d) {
        std::filesystem::create_directories(dir);
        esegui(
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
            "-keyout chiave.pem -out certificato.pem -subj /CN=Direttore -days 2");
    }

    // ASSERT_EQ needs a function returning void, and on failure it leaves only this function: the
    // caller carries on. That is why the envelope bytes are checked for being non-empty before
    // use.
    void esegui(const std::string& comando) const {
        const std::string riga = "cd '" + dir.string() + "' && " + comando + " 2>/dev/null";
        ASSERT_EQ(std::system(riga.c_str()), 0) << comando;
    }

    // The envelope of `contenuto`, with `opzioni` (the form, attached or detached).
    std::string busta(const std::string& contenuto, const std::string& opzioni) const {
        docxtest::write_bytes(dir / "contenuto", contenuto);
        // -binary keeps openssl from turning line endings into CR LF before signing; without it
        // the enclosed bytes would no longer have the registered digest. Each call overwrites the
        // same two files, so the result is read back at once.
        esegui(
            "openssl cms -sign -binary -md sha256 -in contenuto -signer certificato.pem "
            "-inkey chiave.pem -out busta " +
            opzioni);
        return filetest::read_file(dir / "busta");
    }
};

// An envelope counts as a signed copy when its signature holds and the content inside is a
// document registered for the project asked about.
TEST(DocumentiEmessi, ASignedEnvelopeOfAnIssuedDocumentIsItsSignedCopy) {
    Registro r;
    const auto pdf = r.file("Libretto.pdf", kPdf);
    r.registra("p", "c", "Libretto delle misure", pdf);
    const auto altro = r.file("altro.pdf", "%PDF-1.7 di un altro progetto\n%%EOF\n");
    r.registra("q", std::nullopt, "Riparto della spesa", altro);
    const Firmatario firmatario(r.files / "firma");

    const std::string der = firmatario.busta(kPdf, "-nodetach -outform DER");
    const std::string pem = firmatario.busta(kPdf, "-nodetach -outform PEM");
    // Base64 without armour, in lines of 64 characters with CR LF, as some tools write it.
    std::string base64;
    {
        const std::string testo = base64_encode(der);
        // 64 characters are 16 whole base64 groups, or 48 bytes, so no group is split across
        // lines. The last line may be shorter.
        for (std::size_t at = 0; at < testo.size(); at += 64)
            base64 += testo.substr(at, 64) + "\r\n";
    }
    std::string firma_guasta = der;
    // Changing one bit keeps every length in the DER intact, so the envelope still parses and must
    // fail on the signature itself.
    firma_guasta[firma_guasta.size() - 3] ^= 0x01;  // inside the signature value
    std::string contenuto_guasto = der;
    // DER made without streaming holds the content as one plain run of bytes, so the text can be
    // found and changed in place. "/Catalog" becomes "/catalog" with the same length, leaving a
    // well-formed envelope whose content no longer matches the signed digest.
    const std::size_t dove = contenuto_guasto.find("/Catalog");
    ASSERT_NE(dove, std::string::npos);
    contenuto_guasto[dove + 1] = 'c';

    struct Caso {
        std::string nome;
        std::string byte;
        bool firmato;
    };
    // "due-firme" has an envelope as its content, so it must be opened twice to reach the PDF. In
    // "pades" the content is not the registered file itself but its signed form, so the check for
    // an appended signature has to run on the extracted bytes too.
    const Caso casi[] = {
        {"Libretto.pdf.p7m", der, true},
        {"pem.pdf.p7m", pem, true},
        {"base64.pdf.p7m", base64, true},
        // Indefinite lengths and the content in pieces, as a signing that streams writes it.
        {"a-flusso.pdf.p7m", firmatario.busta(kPdf, "-nodetach -stream -outform DER"), true},
        // A signature added over the signed envelope, and the PDF signed inside then enveloped.
        {"due-firme.pdf.p7m.p7m", firmatario.busta(der, "-nodetach -outform DER"), true},
        {"pades.pdf.p7m", firmatario.busta(kPdf + kSignedUpdate, "-nodetach -outform DER"), true},
        // The signature alone, the document elsewhere.
        {"staccata.p7s", firmatario.busta(kPdf, "-outform DER"), false},
        // Another project's document, a stranger's, a broken signature, a changed content.
        {"altro.pdf.p7m",
         firmatario.busta("%PDF-1.7 di un altro progetto\n%%EOF\n", "-nodetach -outform DER"),
         false},
        {"estraneo.p7m", firmatario.busta("un altro documento", "-nodetach -outform DER"), false},
        {"firma-guasta.p7m", firma_guasta, false},
        {"contenuto-guasto.p7m", contenuto_guasto, false},
        // Cut short, or followed by something else.
        {"tronca.p7m", der.substr(0, der.size() / 2), false},
        {"seguita.p7m", der + "altro", false},
        {"solo-inizio.p7m", der.substr(0, 40), false},
    };
    for (const Caso& c : casi) {
        ASSERT_FALSE(c.byte.empty()) << c.nome;
        const Json e = r.verifica("p", r.file(c.nome, c.byte));
        if (c.firmato) {
            EXPECT_EQ(e["esito"], "firmato") << c.nome;
            EXPECT_EQ(e["tipo"], "Libretto delle misure") << c.nome;
            EXPECT_EQ(e["nomeFile"], "Libretto.pdf") << c.nome;
            // The digest reported is that of the issued document, not of the envelope around it.
            EXPECT_EQ(e["sha256"], sha256_hex(kPdf)) << c.nome;
        } else {
            EXPECT_EQ(e["esito"], "sconosciuto") << c.nome;
            EXPECT_EQ(e["nomeFile"], c.nome);
            EXPECT_EQ(e["sha256"], sha256_hex(c.byte)) << c.nome;
        }
    }
    // Another project does not know it.
    EXPECT_EQ(r.verifica("q", r.file("q.pdf.p7m", der))["esito"], "sconosciuto");
}

TEST(DocumentiEmessi, TwoRowsWithOneFingerprintAnswerTheNewer) {
    Registro r;
    const auto pdf = r.file("a.pdf", kPdf);
    // Insertion order, id and date disagree on purpose: the newest date is on the second row and
    // the oldest on the last one inserted. Picking "Nuovo" therefore shows that created_at
    // decides, not the order of insertion.
    r.b.exec(
        "INSERT INTO documenti_emessi (id, project_id, computo_id, tipo, nome_file, sha256, byte, "
        "created_at) VALUES ('1','p','c','Vecchio','vecchio.pdf','" +
        sha256_hex(kPdf) + "'," + std::to_string(kPdf.size()) +
        ",'2025-01-01T00:00:00Z'),('2','p','c','Nuovo','nuovo.pdf','" + sha256_hex(kPdf) + "'," +
        std::to_string(kPdf.size()) +
        ",'2026-01-01T00:00:00Z'),('3','p','c','Piu vecchio','x.pdf','" + sha256_hex(kPdf) + "'," +
        std::to_string(kPdf.size()) + ",'2024-01-01T00:00:00Z')");
    EXPECT_EQ(r.verifica("p", pdf)["tipo"], "Nuovo");
    // The signed form finds its row through the original's bytes, and must settle on the same
    // newer row as the exact match.
    const auto signed_pdf = r.file("b.pdf", kPdf + kSignedUpdate);
    const Json e = r.verifica("p", signed_pdf);
    EXPECT_EQ(e["esito"], "firmato");
    EXPECT_EQ(e["nomeFile"], "nuovo.pdf");
    EXPECT_EQ(e["emessoIl"], "2026-01-01T00:00:00Z");
}

TEST(DocumentiEmessi, UnreadableOrInvalidPathsFailTheVerification) {
    Registro r;
    EXPECT_EQ(
        r.b.error("verifica_documento",
                  Json{{"projectId", "p"}, {"path", (r.files / "manca.pdf").string()}}.dump()),
        "errore I/O: No such file or directory (os error 2)");
    // A folder and a device both exist, so these are refused for their kind and not as missing.
    EXPECT_EQ(r.b.error("verifica_documento",
                        Json{{"projectId", "p"}, {"path", r.files.path().string()}}.dump()),
              "errore I/O: non è un file regolare");
    EXPECT_EQ(r.b.error("verifica_documento", R"({"projectId":"p","path":"/dev/null"})"),
              "errore I/O: non è un file regolare");
    EXPECT_EQ(r.b.error("verifica_documento", R"({"projectId":"p","path":"relativo.pdf"})"),
              "errore: percorso non assoluto: relativo.pdf");
    EXPECT_EQ(r.b.error("verifica_documento", R"({"projectId":"p","path":"/tmp/a\u0000b"})"),
              "invalid args `path` for command `verifica_documento`: text with the null "
              "character U+0000");
}

// A sal row stores only its computo, so the project has to be found through the bill: 's1' leads
// to 'c', and 'c' to 'p'.
TEST(DocumentiEmessi, SalIdsThroughTheBill) {
    Registro r;
    DbLock lock(*r.b.app.db);
    Result<std::optional<SalIds>> ids = load_sal_ids(lock.conn(), "s1");
    ASSERT_TRUE(ids);
    // Two layers to check before reading: the Result says whether the query worked, the optional
    // whether a row was found. An unknown id is a successful query with an empty optional, as the
    // last lines show.
    ASSERT_TRUE(*ids);
    EXPECT_EQ((*ids)->project_id, "p");
    EXPECT_EQ((*ids)->computo_id, "c");
    Result<std::optional<SalIds>> none = load_sal_ids(lock.conn(), "nessuno");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

}  // namespace
