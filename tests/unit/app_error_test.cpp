/*
 * Checks how an application error is turned into text and passed between functions. An AppError
 * holds a kind and a cause: format_app_error puts the kind's prefix before the cause,
 * debug_app_error shows the kind's name and the quoted cause, and map_app_error replaces known
 * technical causes with advice for the user. A small regex helper shows how TRY turns a plain text
 * reason into an AppError.
 */
#include "core/app_error.h"

#include <gtest/gtest.h>

#include "text/regex.h"

namespace {

// Shared by two tests: `wanted` is the text of format_app_error in the first and of map_app_error
// in the second.
struct Case {
    AppError error;
    std::string wanted;
};

TEST(AppError, DisplayTextIsPrefixAndCause) {
    const Case cases[] = {
        {AppError::db("Query returned no rows"), "errore database: Query returned no rows"},
        {AppError::io("No such file or directory (os error 2)"),
         "errore I/O: No such file or directory (os error 2)"},
        {AppError::not_found("progetto abc"), "risorsa non trovata: progetto abc"},
        {AppError::other("la quantità contabilizzata non può essere negativa"),
         "errore: la quantità contabilizzata non può essere negativa"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_app_error(c.error), c.wanted);
}

TEST(AppError, DebugFormNamesTheKindAndQuotesTheText) {
    EXPECT_EQ(debug_app_error(AppError::not_found("progetto \"x\"")),
              "NotFound(\"progetto \\\"x\\\"\")");
    EXPECT_EQ(debug_app_error(AppError::other("a\nb")), "Other(\"a\\nb\")");
    EXPECT_EQ(debug_app_error(AppError::db("busy")), "Db(\"busy\")");
}

// A text helper answers a plain reason; TRY passes it on as an Other error, its words unchanged.
Result<Regex> compila_per_prova(std::string_view pattern) {
    // On failure TRY returns from this function at once, so the line after it runs only with a
    // compiled pattern.
    Regex regex = TRY(compile_regex(pattern));
    return regex;
}

TEST(AppError, TryPassesATextHelpersReasonOnAsAnOtherError) {
    const Result<Regex> rotta = compila_per_prova("a(b");
    ASSERT_FALSE(rotta);
    EXPECT_EQ(rotta.error().kind, ErrorKind::Other);
    EXPECT_TRUE(rotta.error().cause.starts_with("espressione regolare: ")) << rotta.error().cause;
    // Comparing with the helper's own error shows that no word was added or lost, whatever the
    // regex library says.
    EXPECT_EQ(rotta.error().cause, compile_regex("a(b").error());
    ASSERT_TRUE(compila_per_prova("a(b)"));
}

TEST(AppError, IoFromErrnoCarriesTheOsCode) {
    // 13 is EACCES on Linux; both the system's wording and the number are expected in the text.
    EXPECT_EQ(format_app_error(AppError::io_errno(13)),
              "errore I/O: Permission denied (os error 13)");
}

TEST(MapAppError, ReplacesTheFourTechnicalCausesInOrder) {
    const std::string duplicate =
        "esiste già un elemento identico: l'operazione creerebbe un doppione";
    const std::string busy =
        "l'archivio è momentaneamente occupato (un'altra copia di Tarvomelin è aperta?): riprova "
        "tra un istante";
    const std::string disk = "il disco è pieno o non risponde: libera spazio e riprova";
    const std::string permission =
        "manca il permesso di scrivere in quella posizione: scegli un'altra cartella";
    // The second case holds both a lock and a UNIQUE failure, and the duplicate's message wins.
    // The kind does not matter: a not-found error containing "os error 13" gets the permission
    // message. The literal is split after \x01 because a following "c" would be read as another
    // hexadecimal digit.
    const Case cases[] = {
        {AppError::db("UNIQUE constraint failed: projects.id"), duplicate},
        {AppError::db("database is locked; UNIQUE constraint failed: x"), duplicate},
        {AppError::other("SQLITE_BUSY"), busy},
        {AppError::db("database is locked"), busy},
        {AppError::db("disk I/O error"), disk},
        {AppError::db("database or disk is full"), disk},
        {AppError::io_errno(13), permission},
        {AppError::not_found("os error 13"), permission},
        // Case-sensitive: lower-case words are not the permission rule.
        {AppError::io("permission denied (os error 1)"),
         "errore I/O: permission denied (os error 1)"},
        {AppError::not_found("progetto 42"), "risorsa non trovata: progetto 42"},
        {AppError::db("Query returned no rows"), "errore database: Query returned no rows"},
        // A quotation made without `cita` shows its control and direction characters by their
        // codes too; one made with it is left as it was.
        {AppError::other("appartiene a «a\u200Fb\x01"
                         "c\nd»"),
         "errore: appartiene a «aU+200FbU+0001cU+000Ad»"},
        {AppError::other("appartiene a «aU+200Fb» e a «\u202Eevil»"),
         "errore: appartiene a «aU+200Fb» e a «U+202Eevil»"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map_app_error(c.error), c.wanted) << "for " << debug_app_error(c.error);
}

}  // namespace
