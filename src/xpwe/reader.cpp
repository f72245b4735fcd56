#include "xpwe/reader.h"

#include "files/content_file.h"
#include "importi/importi.h"
#include "text/code_page.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "xpwe/formato.h"
#include "xpwe/mappatura.h"
#include "xpwe/xml_tree.h"

namespace {

using namespace xpwe;

constexpr std::size_t kSogliaProgresso = std::size_t{1} << 20;
constexpr std::size_t kTestaCodifica = 300;
constexpr std::size_t kMaxTitolo = 90;

// True when the name ends in the extension of a bill-of-quantities file (".xpwe", ".pwe",
// ".xml", ".dcf", any case).
bool ends_in_known_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = name.substr(dot + 1);
    for (const char* known : {"xpwe", "pwe", "xml", "dcf"})
        if (nome_uguale(ext, known)) return true;
    return false;
}

// The title a document's file name gives. Files carry there the author's own path
// ("D:\LAVORI\…\strutture.xpwe"): a name that ends in the extension of such a file is a path,
// and its last part after either slash, without the extension (a dot that starts the part is
// no extension), is the title. Any other name is a title as written, dots and slashes included
// (this program writes the bill's title there: "Scuola E.Fermi" and "Lotto 1\2" must come back
// whole). None when nothing is left.
std::optional<std::string> titolo_da_nome_file(std::string_view name) {
    std::string_view titolo = trim_white_space(name);
    if (ends_in_known_extension(titolo)) {
        const std::size_t slash = titolo.find_last_of("/\\");
        if (slash != std::string_view::npos) titolo.remove_prefix(slash + 1);
        if (const std::size_t dot = titolo.rfind('.'); dot != 0) titolo = titolo.substr(0, dot);
    }
    titolo = trim_white_space(titolo);
    if (titolo.empty()) return std::nullopt;
    return std::string(titolo);
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

bool ascii_lower_equal(std::string_view text, std::string_view lower) {
    return nome_uguale(text, lower);
}

// The label of the XML declaration that opens the text, when it names a Latin code page.
bool declares_latin(std::string_view bytes) {
    std::string_view head = bytes.substr(0, kTestaCodifica);
    std::size_t at = 0;
    while (at < head.size() &&
           (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    head.remove_prefix(at);
    if (head.size() < 5 || !ascii_lower_equal(head.substr(0, 5), "<?xml")) return false;
    const std::size_t end = head.find("?>");
    const std::string_view decl =
        head.substr(5, end == std::string_view::npos ? head.npos : end - 5);
    for (std::size_t i = 0; i + 8 <= decl.size(); ++i) {
        if (!ascii_lower_equal(decl.substr(i, 8), "encoding")) continue;
        std::size_t p = i + 8;
        while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t')) ++p;
        if (p >= decl.size() || decl[p] != '=') continue;
        ++p;
        while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t')) ++p;
        if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return false;
        const std::size_t close = decl.find(decl[p], p + 1);
        if (close == std::string_view::npos) return false;
        const std::string_view label = decl.substr(p + 1, close - p - 1);
        for (const char* latin : {"windows-1252", "iso-8859-1", "iso-8859-15", "latin1"})
            if (ascii_lower_equal(label, latin)) return true;
        return false;
    }
    return false;
}

}  // namespace

std::string decode_xpwe_bytes(std::string_view bytes) {
    const Bom bom = sniff_bom(bytes);
    switch (bom.encoding) {
        case BomEncoding::Utf8:
            return sanitize_utf8(bytes.substr(bom.length));
        case BomEncoding::Utf16Little:
            return decode_with_bom(bytes.substr(bom.length), BomEncoding::Utf16Little);
        case BomEncoding::Utf16Big:
            return decode_with_bom(bytes.substr(bom.length), BomEncoding::Utf16Big);
        case BomEncoding::None:
            break;
    }
    if (declares_latin(bytes) || !is_valid_utf8(bytes)) return decode_windows_1252(bytes);
    return std::string(bytes);
}

namespace {

// The warning of the items left out for a labour share outside 0–100.
std::string avviso_mdo_fuori_scala(const MappaturaXpwe& m) {
    return std::to_string(m.mdo_fuori_scala) +
           " voci non importate: incidenza manodopera fuori da 0–100 (" +
           join(m.righe_mdo_fuori_scala, "; ") + ").";
}

// The document of `text`. `posseduto`, when given, holds the text and is let go as it is read,
// then emptied: the records of a large file are made as its text is given back.
Result<XpweDocumento> leggi_documento(
    std::string_view text, const std::function<void(std::size_t, std::size_t)>& progresso_lettura,
    LetturaXpwe modo, std::string* posseduto) {
    // The items are mapped as the text is read, one at a time; the tree holds only the header
    // and the general data. A new top-level element starts the mapping again: only the last
    // one is the document.
    const bool computo = modo == LetturaXpwe::Computo;
    auto mappatura = std::make_unique<MappaturaXpwe>();
    const ConsegnaXml consegna{[&mappatura] { mappatura = std::make_unique<MappaturaXpwe>(); },
                               [&mappatura](const NodoXml& nodo, const XpweElemento& item) {
                                   leggi_consegnato(*mappatura, nodo, item);
                               }};
    XpweDocumento doc;
    std::optional<std::int64_t> tipo;
    std::optional<std::string> file_name;
    {
        // The tree of the header and general data holds views into the text: read, then dropped.
        const XpweAlbero albero =
            TRY(parse_xml_selettivo(text, schema_documento(computo), consegna, progresso_lettura,
                                    kMaxElementiEAttributi, posseduto));
        const XpweElemento& root = albero.radice;
        if (!nome_uguale(root.nome, kDocumento))
            return fail(
                AppError::other("Non sembra un file XPWE: manca l'elemento <PweDocumento>."));
        tipo = child_integer(root, kTipoDocumento);
        doc.sorgente = child_text(root, kSourceNome);
        file_name = child_text(root, kFileNameDocumento);
        if (const XpweElemento* dati = find_path(root, kPathDatiGenerali)) {
            doc.oggetto = child_text(*dati, kOggetto);
            doc.comune = child_text(*dati, kComune);
            doc.committente = child_text(*dati, kCommittente);
        }
        // The mapping is the last top-level element's: taken only once the text is read.
        MappaturaXpwe& m = *mappatura;
        if (const XpweElemento* analisi = find_path(root, kPathAnalisi)) {
            m.spese_default = child_number(*analisi, kSpeseGenerali).value_or(0.0);
            m.utili_default = child_number(*analisi, kUtiliImpresa).value_or(0.0);
            const std::optional<std::int64_t> regola = child_integer(*analisi, kSpeseUtili);
            m.regola_utile_concorde = !regola || *regola == kSpeseUtiliConcordi;
        }
    }
    if (posseduto != nullptr) std::string().swap(*posseduto);
    doc.tipo_documento = tipo == kTipoContabilita ? kEtichettaContabilita
                         : tipo == kTipoListino   ? kEtichettaListino
                                                  : kEtichettaComputo;
    MappaturaXpwe& m = *mappatura;
    completa_elenco(m);
    // A price list read from a bill holds each price item once, not once per row that uses it.
    if (computo) doc.voci = voci_computo(m);

    const bool da_elenco = doc.voci.empty();
    if (da_elenco) {
        // Items refused for their text are named: the file is not empty of items, they are.
        const auto nessuna = [&m] {
            std::string message =
                "Il file XPWE non contiene voci importabili (né computo né elenco prezzi).";
            if (m.testi_troppo_lunghi > 0)
                message += " " + std::to_string(m.testi_troppo_lunghi) +
                           " voci non importate: " + join(m.righe_testi_lunghi, "; ");
            if (m.mdo_fuori_scala > 0) message += " " + avviso_mdo_fuori_scala(m);
            return fail(AppError::other(message));
        };
        if (m.elenco.empty()) return nessuna();
        // The list stands for the bill: its own refusals are the ones told.
        m.testi_troppo_lunghi = 0;
        m.righe_testi_lunghi.clear();
        m.elenco_testi_lunghi.clear();
        m.mdo_fuori_scala = 0;
        m.righe_mdo_fuori_scala.clear();
        m.elenco_mdo_fuori_scala.clear();
        doc.voci = voci_elenco(m);
        if (doc.voci.empty()) return nessuna();
    }

    if (const std::optional<std::string> dal_nome =
            file_name ? titolo_da_nome_file(*file_name) : std::nullopt) {
        doc.titolo = truncate_chars(*dal_nome, kMaxTitolo);
    } else if (doc.oggetto) {
        doc.titolo = truncate_chars(*doc.oggetto, kMaxTitolo);
    } else {
        doc.titolo = "Computo importato da XPWE";
    }

    std::vector<std::string>& avvisi = doc.avvisi;
    if (da_elenco && computo)
        avvisi.emplace_back(
            "Il file non contiene voci di computo: importate le voci dell'elenco prezzi con "
            "quantità zero.");
    if (m.saltate_senza_elenco > 0)
        avvisi.push_back(std::to_string(m.saltate_senza_elenco) +
                         " voci di computo saltate: rimandano a una voce di elenco prezzi assente "
                         "nel file.");
    if (m.testi_troppo_lunghi > 0)
        avvisi.push_back(std::to_string(m.testi_troppo_lunghi) +
                         " voci non importate: " + join(m.righe_testi_lunghi, "; "));
    if (m.mdo_fuori_scala > 0) avvisi.push_back(avviso_mdo_fuori_scala(m));
    if (m.fuori_limite > 0)
        avvisi.push_back(std::to_string(m.fuori_limite) +
                         " voci o righe non importate: un numero oltre 10¹⁵ in valore assoluto (" +
                         join(m.righe_fuori_limite, "; ") + ").");
    if (m.vedi_voce > 0)
        avvisi.push_back(std::to_string(m.vedi_voce) +
                         " righe «vedi voce» non importate: Tarvomelin non le gestisce, la "
                         "quantità va reinserita a mano.");
    if (m.formule_illeggibili > 0)
        avvisi.push_back(std::to_string(m.formule_illeggibili) +
                         " misure contenevano formule non interpretabili: quei campi restano "
                         "vuoti.");
    if (m.differenze_quantita > 0)
        avvisi.push_back(
            "Quantità ricalcolate diverse da quelle del file in " +
            std::to_string(m.differenze_quantita) +
            " voci (vince il calcolo dalle misure): " + join(m.righe_differenze, "; "));
    if (m.quantita_arrotondate > 0)
        avvisi.push_back(std::to_string(m.quantita_arrotondate) +
                         (m.quantita_arrotondate == 1
                              ? " voce aveva una quantità con più di tre decimali: arrotondata a "
                                "tre decimali (metà per eccesso)."
                              : " voci avevano quantità con più di tre decimali: arrotondate a "
                                "tre decimali (metà per eccesso)."));
    if (!m.analisi.empty()) {
        if (!m.regola_utile_concorde)
            avvisi.emplace_back(
                "Le analisi del file calcolano l'utile solo sul costo diretto: Tarvomelin lo "
                "calcola anche sulle spese generali, quindi i prezzi ricalcolati saranno più "
                "alti.");
        if (m.risorse_mancanti > 0)
            avvisi.push_back(std::to_string(m.risorse_mancanti) +
                             " componenti delle analisi rimandano a una risorsa assente dal "
                             "file: restano senza descrizione e a prezzo zero.");
        const auto [differenze, righe] = differenze_analisi(m);
        if (differenze > 0)
            avvisi.push_back("In " + std::to_string(differenze) +
                             " voci il prezzo ricalcolato dall'analisi non torna con quello "
                             "scritto nel file (vale il prezzo del file): " +
                             join(righe, "; "));
    }
    bool sicurezza = false;
    for (const auto& [id, v] : m.elenco) sicurezza = sicurezza || v.inc_sic > 0;
    if (sicurezza)
        avvisi.emplace_back(
            "Il file riporta un'incidenza della sicurezza per voce: Tarvomelin la tratta come "
            "sì/no, va rivista nel computo.");
    if (tipo == kTipoListino && computo)
        avvisi.emplace_back(
            "Il file è dichiarato come «Listino»: per i prezzari conviene l'import da Prezzari.");
    return doc;
}

}  // namespace

Result<XpweDocumento> read_xpwe(const std::filesystem::path& path, ProgressoImport* progresso,
                                LetturaXpwe modo) {
    std::string bytes = TRY(read_content_file(path, kMaxFileXpwe));
    if (bytes.empty()) return fail(AppError::other("Il file XPWE è vuoto."));
    const bool grande =
        bytes.size() >= kSogliaProgresso && progresso != nullptr && progresso->invia;
    std::string text;
    // A valid UTF-8 file without a mark or a Latin declaration is used as read, without a copy.
    if (sniff_bom(bytes).encoding == BomEncoding::None && !declares_latin(bytes) &&
        is_valid_utf8(bytes)) {
        text = std::move(bytes);
    } else {
        text = decode_xpwe_bytes(bytes);
        std::string().swap(bytes);
    }
    std::function<void(std::size_t, std::size_t)> lettura;
    if (grande) {
        progresso->attivo = true;
        lettura = [progresso](std::size_t fatto, std::size_t totale) {
            progresso->invia("lettura", fatto, totale);
        };
    }
    return leggi_documento(text, lettura, modo, &text);
}

Result<XpweDocumento> parse_xpwe_xml(
    std::string_view text, const std::function<void(std::size_t, std::size_t)>& progresso_lettura,
    LetturaXpwe modo) {
    return leggi_documento(text, progresso_lettura, modo, nullptr);
}

double calc_quantita_misura_xpwe(const XpweMisura& misura) {
    return calc_quantita_misura(
        {misura.parti, misura.lung, misura.larg, misura.hpeso, misura.negativo});
}

double calc_prezzo_analisi_xpwe(const XpweAnalisi& analisi) {
    double diretto = 0.0;
    for (const XpweComponente& c : analisi.componenti)
        diretto += c.fittizio ? 0.0 : c.quantita * c.prezzo;
    const double con_spese = analisi.spese_generali_pct * diretto / 100.0 + diretto;
    return analisi.utile_pct * con_spese / 100.0 + con_spese;
}
