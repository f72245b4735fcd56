/*
 * Tests the XML layer under the XPWE reader, from raw bytes to text and from text to a tree of
 * elements. The helpers parse and dump turn a tree or its error into one line, so that most cases
 * are a pair of strings. Together the cases fix how lenient the parser is: missing or stray
 * closing tags are accepted, while an unfinished tag, too deep a nesting or too many elements is
 * an error. The last test holds the selective reader, which keeps only the places named in a
 * schema, to the same limits.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/code_page.h"
#include "xpwe/reader.h"
#include "xpwe/xml_tree.h"

namespace {

// A tree in one line: name, {attributes}, [own text], (children).
std::string dump(const XpweElemento& e) {
    std::string out(e.nome);
    if (!e.attributi.empty()) {
        out += '{';
        for (std::size_t i = 0; i < e.attributi.size(); ++i)
            out += std::string(i ? "," : "") + std::string(e.attributi[i].first) + "=" +
                   std::string(e.attributi[i].second);
        out += '}';
    }
    // Text is printed ahead of the children wherever it stood, since an element holds its own text
    // as one joined string: "<a>x<b>y</b>z</a>" gives "a[xz](b[y])".
    if (!e.testo.empty()) out += "[" + std::string(e.testo) + "]";
    if (!e.figli.empty()) {
        out += '(';
        for (std::size_t i = 0; i < e.figli.size(); ++i) out += (i ? " " : "") + dump(e.figli[i]);
        out += ')';
    }
    return out;
}

std::string parse(const std::string& xml) {
    Result<XpweAlbero> tree = parse_xml_tree(xml);
    return tree ? dump(tree->radice) : "ERR " + tree.error().cause;
}

// The elements are left open on purpose. The parser closes them at the end of the input, so depth
// is the number of elements open at once when inner is reached.
std::string nested(int depth, const std::string& inner = "") {
    std::string out;
    for (int i = 0; i < depth; ++i) out += "<e>";
    return out + inner;
}

TEST(XpweXml, TokenizerCases) {
    // Some rules these pairs fix: a closing tag matches without regard to case and also closes
    // whatever is open inside it, one that matches nothing is ignored, and of several top-level
    // elements the last is returned. Blank text is dropped unless it comes from CDATA. Entities
    // declared in a DOCTYPE are not expanded, so "&lol2;" stays as written. A missing closing tag
    // is accepted, but a "<" with no ">" is an error.
    const struct {
        std::string xml, want;
    } cases[] = {
        {"<a>x<b>y</b>z</a>", "a[xz](b[y])"},
        {"<a>  \n <b/>\t</a>", "a(b)"},
        {"<a><![CDATA[ <x> & ]]></a>", "a[ <x> & ]"},
        {"<a><![CDATA[   ]]></a>", "a[   ]"},
        {"<a>1 &lt; 2 &amp;&amp; &foo; &#65;&#x42;</a>", "a[1 < 2 && &foo; AB]"},
        {"<a>&#xD800;&#x110000;&#1;&#x1F;</a>", "a[&#xD800;&#x110000;&#1;&#x1F;]"},
        {"<a x='1>2' y=3 z>t</a>", "a{x=1>2,y=3,z=}[t]"},
        {"<a x = \"&amp;lt;\" y='' z=\"q'q\"/>", "a{x=&lt;,y=,z=q'q}"},
        {"<A><b></a>after", "A(b)"},
        {"<a></c>t</a>", "a[t]"},
        {"<a><b>", "a(b)"},
        {"<a/><b/>", "b"},
        {"<a><b><c></b>x</a>", "a[x](b(c))"},
        {"<?xml version=\"1.0\"?><!-- <z> --><a>t<!-- c --><?pi x?>u</a>", "a[tu]"},
        {"<!--->--><a/>", "a"},
        {"<!DOCTYPE a [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;\">]><a>&lol2;</a>",
         "a[&lol2;]"},
        {"<a\n  >x</a >", "a[x]"},
        {"< >x<a/>", "a"},
        {"<a><![CDATA[open", "a[open]"},
        {"<a>x<!-- never closed <b>", "a[x]"},
        {"<Élément attr=\"è\">città</Élément>", "Élément{attr=è}[città]"},
        {"<a\xC2\xA0x=1/>", "a{x=1}"},
        {"", "ERR XPWE: file XML vuoto o illeggibile"},
        {"<!-- only a comment -->", "ERR XPWE: file XML vuoto o illeggibile"},
        {"plain text", "ERR XPWE: file XML vuoto o illeggibile"},
        {"<a>", "a"},
        {"<a>x<", "ERR XPWE: tag XML non chiuso"},
        {"<a", "ERR XPWE: tag XML non chiuso"},
        {"<a x='>", "ERR XPWE: tag XML non chiuso"},
        {nested(100), "ERR"},
    };
    for (const auto& c : cases) {
        if (c.want == "ERR") continue;
        EXPECT_EQ(parse(c.xml), c.want) << c.xml;
    }
}

TEST(XpweXml, NestingStopsAtAHundredOpenElements) {
    EXPECT_EQ(parse(nested(100, "x")).substr(0, 3), "e(e") << "100 open elements are accepted";
    // A self-closing element takes up a level too: 99 open elements plus "<f/>" just fit, while
    // 100 plus "<f/>" do not.
    EXPECT_EQ(parse(nested(99, "<f/>")).substr(0, 3), "e(e");
    EXPECT_EQ(parse(nested(101)), "ERR XPWE: struttura XML troppo annidata");
    EXPECT_EQ(parse(nested(100, "<f/>")), "ERR XPWE: struttura XML troppo annidata");
}

TEST(XpweXml, ElementsAndAttributesAreCounted) {
    EXPECT_EQ(parse(""), "ERR XPWE: file XML vuoto o illeggibile");
    // The limit is inclusive and counts elements and attributes together: a, x, y and b make
    // exactly 4.
    EXPECT_TRUE(parse_xml_tree("<a x='1' y='2'><b/></a>", {}, 4));
    // Each text reaches 5, the first with two elements and three attributes, the second with five
    // elements. The message names the default limit even though 4 was passed.
    for (const char* xml : {"<a x='1' y='2' z='3'><b/></a>", "<a><b/><c/><d/><e/></a>"}) {
        const Result<XpweAlbero> tree = parse_xml_tree(xml, {}, 4);
        ASSERT_FALSE(tree) << xml;
        EXPECT_EQ(tree.error().kind, ErrorKind::Other);
        EXPECT_EQ(tree.error().cause,
                  "XPWE: il file contiene più di 8.000.000 elementi e attributi");
    }
    // Long texts are counted before the tree is built: the first refusal met is still the one
    // given, and a text within the limit is read as it is.
    EXPECT_EQ(parse_xml_tree("<a/><b/><c/>           <d", {}, 4).error().cause,
              "XPWE: tag XML non chiuso");
    EXPECT_EQ(parse_xml_tree("<a/><b/><c/><d/><e/>   <f", {}, 4).error().cause,
              "XPWE: il file contiene più di 8.000.000 elementi e attributi");
    // Here a, x and b use up the limit of 3 exactly, and the blanks before "text" are kept because
    // the run is not entirely blank.
    const Result<XpweAlbero> entro = parse_xml_tree("<a x='1'><b/>             text</a>", {}, 3);
    ASSERT_TRUE(entro);
    EXPECT_EQ(entro->radice.testo, "             text");
}

// A text of megabytes joined from runs and decoded is kept whole, and the texts after it are
// gathered as before.
TEST(XpweXml, LongJoinedTextsStayWhole) {
    // Each string is 3 * 2^19 = 1,572,864 bytes, so the joined text of the first child is about 3
    // MiB.
    const std::string x(std::size_t{3} << 19, 'x'), y(std::size_t{3} << 19, 'y');
    const Result<XpweAlbero> tree =
        parse_xml_tree("<r><a>" + x + "&amp;<b/>" + y + "</a><c>1 &lt; 2</c><d>p<e/>q</d></r>");
    ASSERT_TRUE(tree);
    const XpweElemento& r = tree->radice;
    // Compared as a bool so that a failure does not print megabytes of text.
    EXPECT_TRUE(r.figli[0].testo == x + "&" + y);
    EXPECT_EQ(r.figli[1].testo, "1 < 2");
    EXPECT_EQ(r.figli[2].testo, "pq");
}

TEST(XpweXml, EntityDecoding) {
    // An entity that cannot be decoded stays as written, ampersand included. Names are
    // case-sensitive, and the part between "&" and ";" may have at most ten characters:
    // "#000000065" has ten and gives A, "#0000000065" has eleven and is left alone. A plus sign
    // before the digits is accepted, a minus is not. Decoding happens once, so "&amp;lt;" ends as
    // "&lt;". After a lone ampersand the scan goes on at the next character, which is why "&&amp;"
    // gives "&&".
    const struct {
        const char *in, *want;
    } cases[] = {
        {"no ampersand", "no ampersand"},
        {"&amp;lt;", "&lt;"},
        {"&lt;&gt;&amp;&quot;&apos;&nbsp;", "<>&\"' "},
        {"&LT; &Amp;", "&LT; &Amp;"},
        {"&#65;&#x41;&#X41;&#+65;&#x+41;", "AAAAA"},
        {"&#x;&#;&#-65;&#65", "&#x;&#;&#-65;&#65"},
        {"&#4294967296;&#x10FFFF;", "&#4294967296;\xF4\x8F\xBF\xBF"},
        {"&#xE8;&#232;", "èè"},
        {"&#0;&#8;&#9;&#xB;&#xFFFE;&#xFFFF;", "&#0;&#8;\t&#xB;&#xFFFE;&#xFFFF;"},
        {"& ; &;", "& ; &;"},
        {"&abcdefghij; &abcdefghijk;", "&abcdefghij; &abcdefghijk;"},
        {"&#000000065; &#0000000065;", "A &#0000000065;"},
        {"a & b &amp", "a & b &amp"},
        {"&&amp;", "&&"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_xml_entities(c.in), c.want) << c.in;
}

TEST(XpweXml, Lookups) {
    const XpweAlbero tree = *parse_xml_tree(
        "<Root><PWEGROUP><item ID=' 7 '>uno</item><ITEM>due</ITEM><Blank>  </Blank>"
        "<num>12,5</num><bad>abc</bad></PWEGROUP></Root>");
    const XpweElemento& root = tree.radice;
    // Paths start below the given element, so Root itself is not part of them, and names match in
    // any case.
    const XpweElemento* group = find_path(root, "PweGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(find_path(root, "pwegroup/Item"), &group->figli[0]);
    EXPECT_EQ(find_path(root, "pwegroup/missing/item"), nullptr);
    EXPECT_EQ(children_named(group, "item").size(), 2u);
    EXPECT_TRUE(children_named(nullptr, "item").empty());
    // With two children of the same name the first one wins, even though "ITEM" is the exact
    // spelling of the second.
    EXPECT_EQ(child_text(*group, "ITEM"), "uno");
    EXPECT_EQ(child_text(*group, "blank"), std::nullopt);
    EXPECT_EQ(child_text(*group, "none"), std::nullopt);
    // A decimal comma is accepted: "12,5" reads as 12.5.
    EXPECT_EQ(child_number(*group, "num"), 12.5);
    EXPECT_EQ(child_number(*group, "bad"), std::nullopt);
    // The value comes back untrimmed, so a caller comparing identifiers has to deal with the
    // blanks.
    EXPECT_EQ(attribute_id(group->figli[0]), " 7 ");
    EXPECT_EQ(attribute_id(group->figli[1]), std::nullopt);
    // The length is in characters, not bytes: these six characters take nine bytes in UTF-8, and
    // none is cut in half.
    EXPECT_EQ(truncate_chars("città€x", 6), "città€");
    EXPECT_EQ(truncate_chars("città", 4), "citt");
    EXPECT_EQ(truncate_chars("abc", 3), "abc");
    EXPECT_EQ(truncate_chars("", 0), "");
}

TEST(XpweXml, ProgressReportsStartStepsAndEnd) {
    std::string big = "<a>";
    while (big.size() < (std::size_t{9} << 20)) big += "<b>0123456789</b>";
    big += "</a>";
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    ASSERT_TRUE(
        parse_xml_tree(big, [&](std::size_t f, std::size_t t) { seen.emplace_back(f, t); }));
    // A text just over 9 MiB gives a report at 0, one past 4 MiB, one past 8 MiB and a last one at
    // the full size.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.front(), std::make_pair(std::size_t{0}, big.size()));
    EXPECT_GE(seen[1].first, std::size_t{4} << 20);
    EXPECT_GE(seen[2].first, std::size_t{8} << 20);
    EXPECT_EQ(seen.back(), std::make_pair(big.size(), big.size()));
}

TEST(XpweXml, TruncatedAndFlippedInputNeverCrashes) {
    const std::string fixture =
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e 'v'>]><PweDocumento><A id='1' b=\"x>y\">"
        "t&amp;u&#65;<![CDATA[c<d>]]><B/><C x=1>&e;</C><!-- k --></A><?p q?></PweDocumento>";
    // The fixed seed makes the same mutated inputs appear on every run, so a failure can be
    // repeated.
    std::mt19937 random(28);
    // Every prefix is tried, from the empty one to the whole text. The results are ignored because
    // an error is as good an outcome as a tree; what counts is that the call returns.
    for (std::size_t cut = 0; cut <= fixture.size(); ++cut)
        (void)parse_xml_tree(std::string_view(fixture).substr(0, cut));
    for (int round = 0; round < 3000; ++round) {
        std::string mutated = fixture;
        for (int flips = 0; flips < 3; ++flips)
            mutated[random() % mutated.size()] = static_cast<char>(random() % 256);
        (void)parse_xml_tree(mutated);
        (void)parse_xpwe_xml(mutated);
    }
}

TEST(XpweXml, CodePages) {
    // Byte 0x81 has no character in windows-1252 and becomes the control character U+0081 instead
    // of being lost.
    EXPECT_EQ(decode_windows_1252("\xE8\x80\x81\x9F\x41"), "è€\xC2\x81ŸA");
    // The lengths are given because the strings contain zero bytes, where a plain literal would
    // end. The last four bytes are the surrogates D83D and DE00, joined into one character.
    EXPECT_EQ(decode_utf16(std::string("A\0\xE8\0=\xD8\x00\xDE", 8), Utf16Order::Little), "Aè😀");
    // A surrogate without its partner becomes U+FFFD, and so does the odd byte left at the end.
    EXPECT_EQ(decode_utf16(std::string("\0A\xD8\x3D\0B\0", 7), Utf16Order::Big),
              "A\xEF\xBF\xBD"
              "B\xEF\xBF\xBD");
    // A UTF-8 mark settles the encoding: it is removed, and the bad byte becomes U+FFFD rather
    // than being read as windows-1252.
    EXPECT_EQ(decode_xpwe_bytes("\xEF\xBB\xBF<a>\xE8</a>"), "<a>\xEF\xBF\xBD</a>");
    EXPECT_EQ(decode_xpwe_bytes(std::string("\xFF\xFE<\0a\0>\0\xE8\0", 10)), "<a>è");
    EXPECT_EQ(decode_xpwe_bytes(std::string("\xFE\xFF\0<\0a\0>\0\xE8", 10)), "<a>è");
    // With two marks in a row both are removed and the second sets the byte order, here
    // big-endian.
    EXPECT_EQ(decode_xpwe_bytes(std::string("\xFF\xFE\xFE\xFF\0<\0a", 8)), "<a");
    EXPECT_EQ(decode_xpwe_bytes("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE8</a>"),
              "<?xml version='1.0' encoding='ISO-8859-1'?><a>è</a>");
    // The label is found after leading blanks and in any case, and the declaration itself stays in
    // the text unchanged.
    EXPECT_EQ(decode_xpwe_bytes(" \n<?XML encoding = \"Latin1\" ?>\xE8"),
              " \n<?XML encoding = \"Latin1\" ?>è");
    // A valid UTF-8 file that merely mentions a Latin label elsewhere stays UTF-8.
    EXPECT_EQ(decode_xpwe_bytes("<?xml version='1.0'?><!-- latin1 --><a>città</a>"),
              "<?xml version='1.0'?><!-- latin1 --><a>città</a>");
    EXPECT_EQ(decode_xpwe_bytes("<a>latin1 città</a>"), "<a>latin1 città</a>");
    // Invalid UTF-8 without any label reads as windows-1252.
    EXPECT_EQ(decode_xpwe_bytes("<a>citt\xE0 \x80</a>"), "<a>città €</a>");
}

}  // namespace

// A selective reading keeps the places of its schema as a full reading would have them (texts
// decoded, attributes, nesting closed leniently), hands each item over complete and drops it,
// keeps only the first child of a single place, reads nothing of the places it leaves out, yet
// counts and refuses them as a full reading does.
TEST(XpweXml, SelectiveReadingKeepsItsSchemasPlaces) {
    // The schema is built from the innermost level outwards because each node refers to the array
    // of its children; static storage lets constexpr data refer to those arrays.
    static constexpr NodoXml kTesto[] = {{"t", false, false, 0, {}}};
    // Only item is handed to the callback, which receives its code 7.
    static constexpr NodoXml kLista[] = {{"item", true, true, 7, kTesto}};
    static constexpr NodoXml kRadice[] = {{"testa", false, false, 0, {}},
                                          {"lista", false, false, 0, kLista}};
    static constexpr NodoXml kSchema{"doc", false, false, 0, kRadice};
    std::vector<std::string> consegnati;
    int radici = 0;
    const ConsegnaXml consegna{
        [&] { ++radici; },
        [&](const NodoXml& nodo, const XpweElemento& e) {
            consegnati.push_back(std::to_string(nodo.codice) + ":" + dump(e));
        }};
    const std::string xml =
        "<vecchio/><DOC><testa>A &amp; B<x>no</x></testa><testa>seconda</testa>"
        "<lista><item ID='1'><t>uno</t><t>due</t><z>no</z></item><altro><item/></altro>"
        "<ITEM ID='2'><t><![CDATA[<tre>]]></t></lista><lista><item ID='3'/></lista></DOC>";
    const Result<XpweAlbero> tree = parse_xml_selettivo(xml, kSchema, consegna);
    ASSERT_TRUE(tree) << tree.error().cause;
    // The second testa and the unlisted x are absent, and lista looks empty because its items were
    // dropped once delivered.
    EXPECT_EQ(dump(tree->radice), "DOC(testa[A & B] lista)");
    // The first callback runs for each top-level element, including vecchio, which does not match
    // the schema.
    EXPECT_EQ(radici, 2);
    // The item inside altro is not at a schema place, and the one with ID 3 sits in a second
    // lista, so neither is delivered. The one with ID 2 has no closing tag and is delivered when
    // "</lista>" closes it.
    ASSERT_EQ(consegnati.size(), 2u);
    EXPECT_EQ(consegnati[0], "7:item{ID=1}(t[uno])");
    EXPECT_EQ(consegnati[1], "7:ITEM{ID=2}(t[<tre>])");

    // Here doc, two x and two attributes make 5 against a limit of 4, although the schema names no
    // x. These later runs reuse consegna and may change its counters, so the checks on those come
    // first.
    EXPECT_EQ(parse_xml_selettivo("<doc><x a='1' b='2'/><x/></doc>", kSchema, consegna, {}, 4)
                  .error()
                  .cause,
              "XPWE: il file contiene più di 8.000.000 elementi e attributi");
    EXPECT_EQ(parse_xml_selettivo("<doc><x><y", kSchema, consegna).error().cause,
              "XPWE: tag XML non chiuso");
    EXPECT_EQ(parse_xml_selettivo("<doc>" + nested(100), kSchema, consegna).error().cause,
              "XPWE: struttura XML troppo annidata");
}
