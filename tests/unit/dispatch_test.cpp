/*
 * Runs the dispatcher against a small table of test commands and checks the found flag and the
 * answer text that come back. call() parses the argument text, passes it with a callback to
 * dispatch_in, and waits on a promise, so synchronous and pool commands are tested the same way.
 * The handlers read their arguments first and then answer, fail or throw, which covers the routes
 * a reply can take. The last two tests leave that table aside: one gives raw text to
 * parse_command_args, the other checks the order and handlers of the real command table.
 */
#include "ipc/dispatch.h"

#include <gtest/gtest.h>

#include <future>
#include <new>
#include <set>
#include <stdexcept>

#include "ipc/app.h"
#include "ipc/args.h"

namespace {

// A table of test commands, shaped like the program's own.
Result<JsonOut> somma_test(CommandContext& ctx) {
    // The order of these reads decides which argument is reported: `{}` lacks three required keys,
    // yet the answer names projectId alone.
    std::string project_id = TRY(arg_text(ctx, "projectId"));
    std::string descrizione = TRY(arg_text(ctx, "descrizione"));
    double importo = TRY(arg_f64(ctx, "importo"));
    std::optional<double> iva = TRY(arg_opt_f64(ctx, "ivaPct"));
    Json out = Json::object();
    out["projectId"] = project_id;
    out["descrizione"] = descrizione;
    out["importo"] = importo;
    // An absent rate is written as null, so the key stays in the answer and the expected text can
    // tell absent from dropped.
    out["ivaPct"] = iva ? Json(*iva) : Json(nullptr);
    return json_out(out);
}

struct Persona {
    std::string nome;
    std::optional<std::int64_t> eta;
};

// Errors raised here carry the bare cause, such as "missing field `nome`"; the words naming the
// argument and the command are put in front outside this decoder.
Result<Persona> decode_persona(const Json& object) {
    Persona p;
    p.nome = TRY(field_text(object, "nome"));
    p.eta = TRY(field_opt_i64(object, "eta"));
    return p;
}

Result<JsonOut> persona_test(CommandContext& ctx) {
    Persona p = TRY(arg_record<Persona>(ctx, "input", decode_persona));
    return json_out(Json{{"nome", p.nome}, {"eta", p.eta ? Json(*p.eta) : Json(nullptr)}});
}

// Fails with text in the form SQLite gives, so the test can see it replaced by a sentence for the
// user.
Result<JsonOut> rifiuta_test(CommandContext&) {
    return fail(AppError::db("UNIQUE constraint failed: projects.id"));
}

// The flag is read before the work is built, so a bad argument is refused without starting
// anything. The lambda holds a copy of the flag and nothing of ctx, since it runs after this
// handler has returned. The first string goes in front of the exception's text: "copia interrotta:
// " and "disco staccato" make one message.
Result<AsyncWork> lento_test(CommandContext& ctx) {
    bool esplodi = TRY(arg_bool(ctx, "esplodi"));
    return AsyncWork{"copia interrotta: ", [esplodi]() -> Result<JsonOut> {
                         if (esplodi) throw std::runtime_error("disco staccato");
                         return JsonOut{"\"fatto\""};
                     }};
}

// Throws from the handler itself, while senza_memoria_test throws from its background work: the
// two must be caught in different places.
Result<JsonOut> esaurita_test(CommandContext&) {
    throw std::bad_alloc();
}

Result<AsyncWork> senza_memoria_test(CommandContext&) {
    return AsyncWork{
        "ripristino interrotto: ", []() -> Result<JsonOut> { throw std::bad_alloc(); }};
}

// A row fills one handler and leaves the other null, which marks it as synchronous or background.
// Keep the rows in ascending order of name, as the last test requires of the real table.
constexpr CommandSpec kTestTable[] = {
    {"esaurita_test", esaurita_test, nullptr},
    {"lento_test", nullptr, lento_test},
    {"persona_test", persona_test, nullptr},
    {"rifiuta_test", rifiuta_test, nullptr},
    {"senza_memoria_test", nullptr, senza_memoria_test},
    {"somma_test", somma_test, nullptr},
};

struct Outcome {
    bool found = false;
    Answer answer;
};

// The callback refers to locals of this frame, which is sound because a found command is waited
// for below. It must run once: a second set_value would throw.
Outcome call(App& app, std::string_view name, std::string_view args_text) {
    Json args = Json::parse(args_text);
    std::promise<Answer> promise;
    Outcome outcome;
    outcome.found = dispatch_in(kTestTable, app, name, std::move(args),
                                [&](Answer a) { promise.set_value(std::move(a)); });
    // Waits for found commands only. With an unknown name nobody sets the promise, and get() would
    // block forever.
    if (outcome.found) outcome.answer = promise.get_future().get();
    return outcome;
}

TEST(Dispatch, MatchesNamesExactlyAndInFull) {
    App app;
    for (std::string_view name :
         {"Somma_test", " somma_test", "somma_test ", "somma", "", "somma_testx"})
        EXPECT_FALSE(call(app, name, "{}").found) << "'" << name << "'";
    // `{}` is not enough for somma_test, but found speaks of the name alone, so it is true even
    // when the arguments are refused.
    EXPECT_TRUE(call(app, "somma_test", "{}").found);
    EXPECT_EQ(command_not_found_message("list_Projects"), "command list_Projects not found");
}

TEST(Dispatch, RefusesTheFirstBadArgumentNamingKeyAndCommand) {
    App app;
    struct Case {
        std::string args, wanted;
    };
    const Case cases[] = {
        {R"({})",
         "invalid args `projectId` for command `somma_test`: command somma_test missing "
         "required key projectId"},
        {R"({"projectId":"p","descrizione":"d"})",
         "invalid args `importo` for command `somma_test`: command somma_test missing required key "
         "importo"},
        {R"({"projectId":"p","descrizione":"d","importo":"12"})",
         "invalid args `importo` for command `somma_test`: invalid type: string \"12\", expected "
         "f64"},
        {R"({"projectId":null,"descrizione":"d","importo":1})",
         "invalid args `projectId` for command `somma_test`: invalid type: null, expected a "
         "string"},
        {R"({"projectId":"p","descrizione":"d","importo":1,"ivaPct":"22"})",
         "invalid args `ivaPct` for command `somma_test`: invalid type: string \"22\", expected "
         "f64"},
        {R"({"input":{"eta":3}})",
         "invalid args `input` for command `persona_test`: missing field `nome`"},
        {R"({"input":{"nome":"a","eta":1.5}})",
         "invalid args `input` for command `persona_test`: invalid type: floating point `1.5`, "
         "expected i64"},
        {R"({"input":[1]})",
         "invalid args `input` for command `persona_test`: invalid type: sequence, expected a map"},
        // U+0000 in any text, even one the command does not read, would be stored and then
        // refused by whatever reads the archive back.
        {R"({"projectId":"p","descrizione":"a\u0000b","importo":1})",
         "invalid args `descrizione` for command `somma_test`: text with the null character "
         "U+0000"},
        {R"({"input":{"nome":"a","figli":[{"nome":"x\u0000"}]}})",
         "invalid args `input` for command `persona_test`: text with the null character U+0000"},
        {R"({"input":{"nome":"a","n\u0000":1}})",
         "invalid args `input` for command `persona_test`: text with the null character U+0000"},
        {R"({"projectId":"p","descrizione":"d","importo":1,"nota":"\u0000"})",
         "invalid args `nota` for command `somma_test`: text with the null character U+0000"},
    };
    for (const Case& c : cases) {
        // The command to call is taken from the expected message, so a new case for a third
        // command needs a change here too.
        std::string name =
            c.wanted.find("persona_test") != std::string::npos ? "persona_test" : "somma_test";
        Outcome o = call(app, name, c.args);
        EXPECT_FALSE(o.answer.ok) << c.args;
        EXPECT_EQ(o.answer.body, c.wanted) << c.args;
    }
}

TEST(Dispatch, OptionalArgumentsTakeMissingOrNullAsAbsentAndExtraKeysAreIgnored) {
    App app;
    // The amount goes in as 12 and comes out as 12.0 because the handler reads it as a double.
    const char* wanted = R"({"projectId":"p","descrizione":"d","importo":12.0,"ivaPct":null})";
    for (const char* args :
         {R"({"projectId":"p","descrizione":"d","importo":12})",
          R"({"projectId":"p","descrizione":"d","importo":12,"ivaPct":null,"altro":[1]})"}) {
        Outcome o = call(app, "somma_test", args);
        EXPECT_TRUE(o.answer.ok) << o.answer.body;
        EXPECT_EQ(o.answer.body, wanted);
    }
    Outcome o = call(app, "persona_test", R"({"input":{"nome":"a","eta":null,"x":1}})");
    EXPECT_EQ(o.answer.body, R"({"nome":"a","eta":null})");
}

TEST(Dispatch, BodyErrorsReachThePageThroughTheMessageMapping) {
    App app;
    Outcome o = call(app, "rifiuta_test", "{}");
    EXPECT_FALSE(o.answer.ok);
    EXPECT_EQ(o.answer.body, "esiste già un elemento identico: l'operazione creerebbe un doppione");
}

TEST(Dispatch, AsyncCommandsAnswerFromThePoolAndNameInterruptedWork) {
    App app;
    Outcome ok = call(app, "lento_test", R"({"esplodi":false})");
    EXPECT_TRUE(ok.answer.ok);
    EXPECT_EQ(ok.answer.body, "\"fatto\"");
    Outcome broken = call(app, "lento_test", R"({"esplodi":true})");
    EXPECT_FALSE(broken.answer.ok);
    EXPECT_EQ(broken.answer.body, "copia interrotta: disco staccato");
    EXPECT_EQ(call(app, "senza_memoria_test", "{}").answer.body,
              "ripristino interrotto: memoria insufficiente");
    // A command that is not a background one says the same, never the library's name for it.
    EXPECT_EQ(call(app, "esaurita_test", "{}").answer.body, "errore: memoria insufficiente");
    // The refusal carries no "copia interrotta: ", since it happens before there is any work to
    // interrupt.
    Outcome refused = call(app, "lento_test", "{}");
    EXPECT_EQ(refused.answer.body,
              "invalid args `esplodi` for command `lento_test`: command lento_test missing "
              "required key esplodi");
}

TEST(Dispatch, ArgumentTextsAreParsedStrictly) {
    EXPECT_EQ(parse_command_args("x", R"({"a":1,"a":2})").error(),
              "invalid args `a` for command `x`: duplicate field `a`");
    EXPECT_FALSE(parse_command_args("x", R"([1])"));
    EXPECT_FALSE(parse_command_args("x", R"({"a":)"));
    // An empty text counts as a command without arguments, not as malformed JSON.
    EXPECT_TRUE(parse_command_args("x", "")->empty());
    // A malformed character or sign: the program's own words, which the page says in its
    // language (the key and its arguments), never the JSON reader's English.
    for (const char* testo : {R"({"a":"\ud800"})", "{\"a\":\"\x01\"}", R"({"a":)"}) {
        const std::string rifiuto = parse_command_args("x", testo).error();
        EXPECT_TRUE(rifiuto.starts_with(
            "errore: la richiesta al comando «x» non è leggibile: contiene un carattere o un "
            "segno non valido (byte "))
            << rifiuto;
        // The refusal travels as plain text, and the message key and its arguments are recovered
        // from it. The command's name comes first among the arguments.
        const Answer a = answer_of_refusal(rifiuto);
        EXPECT_EQ(a.chiave, "com.richiestaIllegibile") << rifiuto;
        EXPECT_EQ(a.argomenti.front(), "x");
    }
    // Without a command in the message, the byte position is the one argument left.
    EXPECT_EQ(answer_of_refusal(messaggio_illeggibile("testo JSON non valido al byte 7")).argomenti,
              std::vector<std::string>{"7"});
}

TEST(CommandTable, IsSortedUniqueAndHoldsOnlyKnownCommands) {
    const std::set<std::string_view> known = {
#include "command_names.inc"
    };
    // A name listed twice would collapse in the set and lower this count. Adding a command means
    // changing both the list and the number.
    ASSERT_EQ(known.size(), 318u);
    auto table = command_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(known.contains(table[i].name)) << table[i].name;
        // True when exactly one of the two handlers is set; a row with both or with neither fails.
        EXPECT_TRUE((table[i].sync == nullptr) != (table[i].async == nullptr)) << table[i].name;
        if (i > 0) {
            // The strict comparison checks order and uniqueness together, since two equal
            // neighbours fail it as well.
            EXPECT_LT(table[i - 1].name, table[i].name);
        }
    }
}

}  // namespace
