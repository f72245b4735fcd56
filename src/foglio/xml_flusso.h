// The XML parts of a workbook read as a stream of events, never as a tree.
//
// Owns: `GestoreXml`, `analizza_parte_xml`, `nome_locale`, `attributo`.
// Guarantees: (1) a part is parsed piece by piece as it inflates: only the current piece and
// the element being read are held; (2) a part that declares a DOCTYPE is refused before any of
// its declarations is read, so no entity is ever defined or expanded; (3) names carry their
// namespace: "URI NAME" (URI, a blank, the local name), or the bare name without a namespace;
// (4) the parser holds at most a few blocks of 8 MiB: a token larger than that (a tag, a
// comment) is refused, never buffered whole.
#pragma once

#include <functional>
#include <string_view>

#include "core/app_error.h"
#include "foglio/zip_membri.h"

struct GestoreXml {
    // A start tag: its expanded name and its attributes as name, value, ..., null.
    std::function<Status(std::string_view name, const char** attributes)> start;
    std::function<Status(std::string_view name)> end;
    // Character data, possibly split in several calls; left empty, text is skipped.
    std::function<Status(std::string_view text)> text;
};

// How element and attribute names reach the handlers: with their namespace resolved ("URI
// NAME", for formats whose prefixes are free), or as written ("x:c", cheaper, for formats
// matched by local name).
enum class NomiXml { Espansi, ComeScritti };

// Parses the part `name` of the archive. Failures: those of `leggi_membro`; a handler's error;
// Other "la parte 'NAME' contiene una dichiarazione DOCTYPE, non ammessa"; Other "la parte
// 'NAME' non è XML valido (riga N: CAUSE)"; Other "la parte 'NAME' contiene un elemento più
// grande di 8 MiB".
Status analizza_parte_xml(ArchivioZip& archive, std::string_view name, const GestoreXml& gestore,
                          NomiXml nomi = NomiXml::Espansi);

// The local part of a name ("table-row" of "urn:...:table:1.0 table-row", "c" of "x:c").
std::string_view nome_locale(std::string_view name);

// The namespace of an expanded name ("" when it has none).
std::string_view spazio_nomi(std::string_view name);

// The value of the attribute whose expanded name is `name`, or null.
const char* attributo(const char** attributes, std::string_view name);
