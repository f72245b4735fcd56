// The lenient XML tokenizer of XPWE files and the lookups through which the reader reads its tree.
//
// Owns: `XpweElemento`, `parse_xml_tree`, `parse_xml_selettivo` with its `NodoXml` and
// `ConsegnaXml`, `decode_xml_entities`, the lookups and `truncate_chars`.
// Guarantees: (1) the tokenizer accepts what bill-of-quantities programs write (unclosed and
// wrongly closed elements, stray "&") and refuses only an unterminated tag, nesting deeper than
// 100 open elements, more than 8,000,000 elements and attributes, or a text without any element;
// (2) no entity is ever defined by the file: a DOCTYPE is skipped whole and only the five XML
// names, "&nbsp;" and character references decode, in one pass, so no reference expands into
// more references; (3) a character reference to a character XML 1.0 forbids stays as written;
// (4) the text is scanned forward by byte index, once, or twice when it is long enough to hold
// more elements and attributes than allowed (the first pass only counts them, so such a text is
// refused before any element is kept): time is linear in its size; (5) the tree takes its memory
// from one arena (see `XpweAlbero`), and a long text that had to be joined or decoded is kept
// as built, never copied again; (6) a selective reading builds the very tree of a full one,
// less what its schema leaves out, and holds at once only the kept skeleton and the one item
// being delivered, whatever the number of items; when the caller lets the text go, the pages
// read are given back as items are delivered, and nothing kept points into them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_error.h"

// One element: its name as written, its attributes in order (values decoded), its own text runs
// and CDATA sections joined untrimmed, and its child elements in document order. Every view
// points into the parsed text or into the memory of the `XpweAlbero` that holds the element.
struct XpweElemento {
    std::string_view nome;
    std::span<const std::pair<std::string_view, std::string_view>> attributi;
    std::string_view testo;
    std::span<const XpweElemento> figli;
};

// A parsed tree. Its elements live in one arena, built and released in a few large blocks: a
// file of millions of elements costs no allocation per element and no walk to free them. Texts
// that needed no decoding are views of the parsed text, which must outlive the tree.
struct MemoriaAlbero;
struct XpweAlbero {
    XpweElemento radice;
    std::unique_ptr<MemoriaAlbero> memoria;

    XpweAlbero(XpweElemento r, std::unique_ptr<MemoriaAlbero> m);
    XpweAlbero(XpweAlbero&&) noexcept;
    XpweAlbero& operator=(XpweAlbero&&) noexcept;
    ~XpweAlbero();
};

// How far the tokenizer has got: bytes of the text scanned and the text's length. Called with 0
// at the start, about every 4 MiB, and with the length at the end.
using ProgressoLettura = std::function<void(std::size_t fatto, std::size_t totale)>;

inline constexpr std::size_t kMaxAnnidamento = 100;
inline constexpr std::size_t kMaxElementiEAttributi = 8'000'000;

// The tree of `text` (UTF-8). The root is the last element completed outside any other. Failures
// (Other): "XPWE: tag XML non chiuso", "XPWE: struttura XML troppo annidata", "XPWE: il file
// contiene più di 8.000.000 elementi e attributi", "XPWE: file XML vuoto o illeggibile".
// `max_elementi` lowers the cap on elements and attributes (tests).
Result<XpweAlbero> parse_xml_tree(std::string_view text, const ProgressoLettura& progresso = {},
                                  std::size_t max_elementi = kMaxElementiEAttributi);

// One place of the tree that a selective reading keeps (see `parse_xml_selettivo`): the name it
// has there (ASCII case ignored), whether every child of that name is kept or only the first
// (the one `find_child` finds), whether it is handed over when complete and then dropped, a code
// for the caller, and the places kept below it (at most 64). A child whose name is not among
// them is read but not kept, nor is anything inside it.
struct NodoXml {
    const char* nome = "";
    bool tutti = false;
    bool consegna = false;
    int codice = 0;
    std::span<const NodoXml> figli;
};

// What a selective reading hands over while it goes: `radice` when a new top-level element opens
// (what came before belongs to an element that can no longer be the root), `elemento` with each
// complete element of a place marked `consegna`, its subtree valid only during the call.
struct ConsegnaXml {
    std::function<void()> radice;
    std::function<void(const NodoXml& nodo, const XpweElemento& elemento)> elemento;
};

// The tree of `text` as `parse_xml_tree` reads it (the same refusals, limits and progress),
// keeping only the places of `schema`, whose root is matched against the top-level element: an
// element delivered through `consegna` leaves its parent, so a file of millions of items is
// never held as a tree, only one item at a time. A delivered place may hold delivered places one
// level deep (a bill row's measurement lines): each of those is delivered as it ends, before the
// item around it, and leaves it. The result is the tree of what was kept and
// not delivered. `da_rilasciare`, when given, is the string `text` views whole, which the caller
// lets go: the pages of text already read and delivered are given back to the system as the
// reading goes on (the string's content is then lost; the result keeps its own copies).
Result<XpweAlbero> parse_xml_selettivo(std::string_view text, const NodoXml& schema,
                                       const ConsegnaXml& consegna,
                                       const ProgressoLettura& progresso = {},
                                       std::size_t max_elementi = kMaxElementiEAttributi,
                                       std::string* da_rilasciare = nullptr);

// `text` with "&lt;", "&gt;", "&amp;", "&quot;", "&apos;", "&nbsp;" (an ordinary blank) and
// decimal or hexadecimal character references replaced; anything else, and a reference to a
// character XML forbids, is copied as written.
std::string decode_xml_entities(std::string_view text);
// The same decoding, appended to `out`.
void decode_xml_entities_into(std::string& out, std::string_view text);

// True when the two names are equal without regard to the case of ASCII letters.
bool nome_uguale(std::string_view a, std::string_view b);

// The first element of `elements` with that name (ASCII case ignored), or null.
const XpweElemento* find_child(std::span<const XpweElemento> elements, std::string_view name);
// The element reached by `find_child` for each name of a "/"-separated path, or null.
const XpweElemento* find_path(const XpweElemento& element, std::string_view path);
// All children with that name, in document order; none for a null element.
std::vector<const XpweElemento*> children_named(const XpweElemento* element, std::string_view name);
// The trimmed text of the first child with that name; none without one or when it is blank.
std::optional<std::string> child_text(const XpweElemento& element, std::string_view name);
// `child_text` as a view into the tree, for texts that may be long and are not always kept.
std::optional<std::string_view> child_view(const XpweElemento& element, std::string_view name);
// `child_text` read as a number of the file; none when absent or not a readable number.
std::optional<double> child_number(const XpweElemento& element, std::string_view name);
// The value of the first attribute named "ID" (ASCII case ignored), or none.
std::optional<std::string> attribute_id(const XpweElemento& element);

// The first `n` characters (Unicode scalar values) of a UTF-8 text, or the text when shorter.
std::string truncate_chars(std::string_view text, std::size_t n);
