/*
 * Bridges expat's C callbacks to the handlers of a `GestoreXml`. `analizza_parte_xml` passes each
 * inflated piece to the parser, whose callbacks reach the handlers through one `Stato` on its
 * stack. Those callbacks return nothing, so a handler's error is kept in `Stato::error` and the
 * parser stopped; the feeding step then turns it back into a failed `Status`, which also ends the
 * inflating. The name helpers take apart what the handlers receive.
 */
#include "foglio/xml_flusso.h"

#include <expat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// `nome_locale` spells this blank out again in its own search set, so the two must change
// together.
constexpr char kSeparatore = ' ';

// No block the parser asks for is larger: it holds the piece being parsed and the token it is
// in (a tag with its attributes, a comment), while text is handed over as it comes. A token
// of megabytes can only be hostile, and would otherwise be held whole however large.
constexpr std::size_t kBloccoParser = std::size_t{8} << 20;

// A null return is expat's sign of exhausted memory, so an oversized request surfaces as
// `XML_ERROR_NO_MEMORY`. The cap is on each block, not on their sum.
void* alloca_parser(std::size_t size) {
    return size > kBloccoParser ? nullptr : std::malloc(size);
}

// A refusal leaves the old block allocated and still the parser's to free, as a failed `realloc`
// does.
void* rialloca_parser(void* block, std::size_t size) {
    return size > kBloccoParser ? nullptr : std::realloc(block, size);
}

const XML_Memory_Handling_Suite kMemoriaParser = {alloca_parser, rialloca_parser, std::free};

struct ParserFree {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

struct Stato {
    XML_Parser parser = nullptr;
    const GestoreXml* gestore = nullptr;
    std::optional<AppError> error;
    std::string part;

    // Keeps the first error only. `XML_FALSE` makes the stop final rather than a pause, but expat
    // may still deliver a pending event, such as the end of an empty element; hence the callbacks'
    // own checks of `error`.
    void stop(AppError e) {
        if (!error) error = std::move(e);
        XML_StopParser(parser, XML_FALSE);
    }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* s = static_cast<Stato*>(data);
    if (s->error || !s->gestore->start) return;
    if (Status done = s->gestore->start(name, attributes); !done) s->stop(done.error());
}

void XMLCALL on_end(void* data, const XML_Char* name) {
    auto* s = static_cast<Stato*>(data);
    if (s->error || !s->gestore->end) return;
    if (Status done = s->gestore->end(name); !done) s->stop(done.error());
}

// Needs no test for an empty `text` handler, because it is registered only when there is one.
void XMLCALL on_text(void* data, const XML_Char* text, int length) {
    auto* s = static_cast<Stato*>(data);
    if (s->error) return;
    if (Status done = s->gestore->text(std::string_view(text, static_cast<std::size_t>(length)));
        !done)
        s->stop(done.error());
}

void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* s = static_cast<Stato*>(data);
    s->stop(AppError::other("la parte '" + s->part +
                            "' contiene una dichiarazione DOCTYPE, non ammessa"));
}

}  // namespace

Status analizza_parte_xml(ArchivioZip& archive, std::string_view name, const GestoreXml& gestore,
                          NomiXml nomi) {
    const XML_Char separatore[] = {kSeparatore, '\0'};
    // A null separator turns namespace processing off, so prefixes arrive as written.
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate_MM(
        nullptr, &kMemoriaParser, nomi == NomiXml::Espansi ? separatore : nullptr));
    if (!parser) return fail(AppError::other("memoria insufficiente per leggere il file"));
    Stato s;
    s.parser = parser.get();
    s.gestore = &gestore;
    s.part = std::string(name);
    // The parser borrows `s`, which outlives each callback because they run only inside
    // `XML_Parse`, below.
    XML_SetUserData(parser.get(), &s);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    if (gestore.text) XML_SetCharacterDataHandler(parser.get(), on_text);
    XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    auto feed = [&](std::string_view piece, bool last) -> Status {
        if (XML_Parse(parser.get(), piece.data(), static_cast<int>(piece.size()),
                      last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK)
            return {};
        // Must come before expat's own code: after a stop that code says only that parsing was
        // aborted, and the handler's cause would be lost.
        if (s.error) return fail(*s.error);
        if (XML_GetErrorCode(parser.get()) == XML_ERROR_NO_MEMORY)
            return fail(AppError::other("la parte '" + s.part +
                                        "' contiene un elemento più grande di 8 MiB"));
        return fail(AppError::other("la parte '" + s.part + "' non è XML valido (riga " +
                                    std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                                    XML_ErrorString(XML_GetErrorCode(parser.get())) + ")"));
    };
    TRY(leggi_membro(archive, name, [&](std::string_view piece) { return feed(piece, false); }));
    // The empty last piece tells expat that the input is over; without it a part cut off after
    // "<a><b>" would pass as valid.
    return feed({}, true);
}

std::string_view nome_locale(std::string_view name) {
    // An expanded name's URI may hold colons, but the blank comes after them all.
    const std::size_t sep = name.find_last_of(" :");
    return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

std::string_view spazio_nomi(std::string_view name) {
    const std::size_t sep = name.rfind(kSeparatore);
    return sep == std::string_view::npos ? std::string_view() : name.substr(0, sep);
}

// Names sit at even positions and values at odd ones, so the step of two never mistakes a value
// for a name. The value belongs to the parser and must be copied to outlast the start handler.
const char* attributo(const char** attributes, std::string_view name) {
    for (const char** a = attributes; *a != nullptr; a += 2)
        if (name == *a) return a[1];
    return nullptr;
}
