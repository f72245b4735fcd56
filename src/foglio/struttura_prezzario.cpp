#include "foglio/struttura_prezzario.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "text/codice.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

bool separa_codice(char c) {
    return c == '.' || c == '-' || c == '/' || c == '_' || c == ' ' || c == '\t';
}

bool senza_mdo(const CellaFoglio& c) {
    if (std::holds_alternative<std::monostate>(c)) return true;
    const auto* text = std::get_if<std::string>(&c);
    return text && trim_white_space(*text).empty();
}

// Characters of UTF-8 text: the bytes that do not continue a sequence.
std::size_t caratteri(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(
        text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The rows without a code a heading's text is said to come from, at most: each of its items
// carries them, and the first are enough to tell where the text came from.
constexpr std::size_t kFontiIntestazione = 16;

std::string troppo_lungo(std::size_t n) {
    return "testo della voce troppo lungo (" + std::to_string(n) + " caratteri)";
}

// Whether a text announces the rows that follow it.
bool annuncia(std::string_view t) {
    t = trim_white_space(t);
    return !t.empty() && t.back() == ':';
}

// The characters of `text`, kept in `conto` for the length `byte` it was counted at.
std::size_t caratteri_tenuti(std::string_view text, std::size_t& byte, std::size_t& conto) {
    if (byte != text.size()) {
        conto = caratteri(text);
        byte = text.size();
    }
    return conto;
}

// Whether the code key `chiave` lies under `capo`, segment by segment.
bool estende(std::string_view chiave, std::string_view capo) {
    return chiave.size() > capo.size() && chiave.starts_with(capo) && chiave[capo.size()] == '.';
}

void accoda(std::string& into, std::string_view text) {
    if (text.empty()) return;
    if (!into.empty()) into += ' ';
    into += text;
}

}  // namespace

std::string parola_iniziale(std::string_view t) {
    t = trim_white_space(t);
    std::string out(t.substr(0, std::min(t.find(' '), t.size())));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool inizia_elenco(std::string_view t) {
    if (t.size() >= 2 && t[1] == ')' && std::isalnum(static_cast<unsigned char>(t[0]))) return true;
    if (t.size() >= 3 && t[0] == '(' && t[2] == ')') return true;
    if (t.starts_with("- ") || t.starts_with("\xE2\x80\x93 ") || t.starts_with("\xE2\x80\xA2"))
        return true;
    return false;
}

std::string chiave_codice(std::string_view codice) {
    std::string key;
    key.reserve(codice.size());
    bool pending_separator = false;
    for (const char c : codice) {
        if (separa_codice(c)) {
            pending_separator = !key.empty();
            continue;
        }
        if (pending_separator) key += '.';
        pending_separator = false;
        key += c;
    }
    return key;
}

std::vector<std::string_view> prefissi_codice(std::string_view chiave) {
    std::vector<std::string_view> out;
    for (std::size_t at = chiave.find('.'); at != std::string_view::npos;
         at = chiave.find('.', at + 1))
        out.push_back(chiave.substr(0, at));
    return out;
}

bool scritto_in_maiuscole(std::string_view text) {
    // An ASCII text is read in place: capitals and no small letter. Any other goes through the
    // full mappings.
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        bool maiuscola = false;
        for (const char c : text) {
            if (c >= 'a' && c <= 'z') return false;
            maiuscola = maiuscola || (c >= 'A' && c <= 'Z');
        }
        return maiuscola;
    }
    return minuscole(text) != text && maiuscole(text) == text;
}

bool finisce_a_meta_frase(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty()) return false;
    const char last = t.back();
    if (last == ',' || last == '(' || last == '-' || last == '/') return true;
    const std::size_t blank = t.find_last_of(" \t");
    const std::string parola = minuscole(blank == std::string_view::npos ? t : t.substr(blank + 1));
    static constexpr std::string_view kParoleSospese[] = {
        "a",        "ad",       "al",       "alla",    "alle",    "ai",      "agli",    "con",
        "da",       "dal",      "dalla",    "dai",     "dagli",   "de",      "del",     "della",
        "delle",    "dei",      "degli",    "di",      "e",       "ed",      "fra",     "gli",
        "i",        "il",       "in",       "la",      "le",      "lo",      "nel",     "nella",
        "nelle",    "nei",      "negli",    "o",       "od",      "per",     "su",      "sul",
        "sulla",    "sulle",    "sui",      "tra",     "un",      "una",     "uno",     "che",
        "compreso", "compresa", "compresi", "escluso", "esclusa", "esclusi", "mediante"};
    return std::ranges::find(kParoleSospese, parola) != std::end(kParoleSospese);
}

bool finisce_chiuso(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty()) return false;
    const char last = t.back();
    return last == '.' || last == ':' || last == ';' || last == '!' || last == '?' || last == ')' ||
           last == ']' || last == '"' || t.ends_with("\xE2\x80\x9D") || t.ends_with("\xC2\xBB");
}

bool inizia_a_meta_frase(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty()) return false;
    const auto minuscola = [](std::string_view w) {
        const Utf8Char c = decode_utf8_at(w, 0);
        if (c.length == 0) return false;
        const std::string_view ch = w.substr(0, c.length);
        return minuscole(ch) == ch && maiuscole(ch) != ch;
    };
    if (minuscola(t)) return true;
    std::size_t cifre = 0;
    while (cifre < t.size() && (std::isdigit(static_cast<unsigned char>(t[cifre])) ||
                                ((t[cifre] == ',' || t[cifre] == '.') && cifre > 0)))
        ++cifre;
    if (cifre == 0 || cifre >= t.size() || t[cifre] != ' ') return false;
    return minuscola(trim_white_space(t.substr(cifre)));
}

bool inizia_frase(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    const Utf8Char prima = decode_utf8_at(t, 0);
    if (prima.length == 0 || prima.length >= t.size()) return false;
    const Utf8Char seconda = decode_utf8_at(t, prima.length);
    if (seconda.length == 0) return false;
    const std::string_view a = t.substr(0, prima.length),
                           b = t.substr(prima.length, seconda.length);
    return maiuscole(a) == a && minuscole(a) != a && minuscole(b) == b && maiuscole(b) != b;
}

bool continua_riga_sopra(std::string_view sopra, std::size_t caratteri_sopra, std::string_view riga,
                         bool codici_muti) {
    if (inizia_frase(riga)) return false;
    if (finisce_a_meta_frase(sopra)) return true;
    return codici_muti && inizia_a_meta_frase(riga) && caratteri_sopra >= kRigaPiena &&
           !finisce_chiuso(sopra);
}

bool titolo_di_gruppo(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty() || caratteri(t) > kTitoloGruppo || finisce_a_meta_frase(t)) return false;
    const Utf8Char prima = decode_utf8_at(t, 0);
    if (prima.length == 0) return false;
    const std::string_view iniziale = t.substr(0, prima.length);
    if (maiuscole(iniziale) != iniziale || minuscole(iniziale) == iniziale) return false;
    const char last = t.back();
    return last != '.' && last != ':' && last != ';' && last != ',';
}

namespace {

// Whether a text holds `n` words or more (runs of text between white space, as
// `split_white_space` counts them), read only up to the `n`th.
bool almeno_parole(std::string_view text, std::size_t n) {
    std::size_t parole = 0;
    bool in_parola = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto b = static_cast<unsigned char>(text[at]);
        const Utf8Char c = b < 0x80 ? Utf8Char{b, 1} : decode_utf8_at(text, at);
        const bool bianco = c.length != 0 && is_white_space(c.code_point);
        if (!bianco && !in_parola && ++parole >= n) return true;
        in_parola = !bianco;
        at += c.length == 0 ? 1 : c.length;
    }
    return parole >= n;
}

}  // namespace

bool voce_di_testo_proprio(std::string_view text) {
    return inizia_frase(text) && almeno_parole(text, 3);
}

std::size_t caratteri_testo(std::string_view text) {
    return caratteri(text);
}

namespace {

// The bytes of `testo_confronto(text)` handed to `scrivi` in order, nothing built: each run of
// white space one blank, none at the ends, each character in small letters as `minuscole` maps
// it (character by character, so the parts join as the whole).
template <class Scrivi>
void scrivi_confronto(std::string_view text, Scrivi&& scrivi) {
    bool blank = false, scritto = false;
    const auto parola = [&] {
        if (blank && scritto) scrivi(std::string_view(" "));
        blank = false;
        scritto = true;
    };
    for (std::size_t at = 0; at < text.size();) {
        const auto b = static_cast<unsigned char>(text[at]);
        if (b < 0x80) {
            // ASCII, most of a list's text: its white space is the blank and the controls 9–13.
            if (b == ' ' || (b >= 0x09 && b <= 0x0D)) {
                blank = true;
            } else {
                parola();
                const char basso =
                    (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : static_cast<char>(b);
                scrivi(std::string_view(&basso, 1));
            }
            ++at;
            continue;
        }
        const Utf8Char c = decode_utf8_at(text, at);
        const std::size_t lunghezza = c.length == 0 ? 1 : c.length;
        if (c.length != 0 && is_white_space(c.code_point)) {
            blank = true;
        } else {
            parola();
            scrivi(std::string_view(minuscole(text.substr(at, lunghezza))));
        }
        at += lunghezza;
    }
}

}  // namespace

std::string testo_confronto(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    scrivi_confronto(text, [&](std::string_view parte) {
        if (parte.size() == 1)
            out.push_back(parte.front());
        else
            out.append(parte);
    });
    return out;
}

std::size_t impronta_confronto(std::string_view text) {
    return std::hash<std::string>{}(testo_confronto(text));
}

bool sembra_etichetta(std::string_view t) {
    t = trim_white_space(t);
    if (t.empty() || caratteri(t) > kCaratteriEtichetta) return false;
    const char last = t.back();
    return last != ':' && last != '.' && last != ';' && last != ',';
}

bool valore_errore_foglio(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    // "#NOME?" and its like: a hash, a short word in capitals (a slash or a figure in it), then
    // "!" or "?"; or the missing value, "#N/A", "#N/D", "#NV".
    if (t.size() < 3 || t.size() > 16 || t.front() != '#') return false;
    const std::string_view corpo = t.substr(1, t.size() - 2);
    const bool chiuso = t.back() == '!' || t.back() == '?';
    if (!chiuso && !(t.starts_with("#N/") && t.size() <= 5) && t != "#NV") return false;
    const std::string_view parola = chiuso ? corpo : t.substr(1);
    return maiuscole(parola) == parola && minuscole(parola) != parola &&
           std::ranges::none_of(parola, [](char c) {
               return c == ' ' || c == '\t' || c == '#' || c == '!' || c == '?';
           });
}

std::string chiave_padre(std::string_view chiave) {
    if (const std::size_t punto = chiave.rfind('.'); punto != std::string_view::npos)
        return std::string(chiave.substr(0, punto));
    std::size_t fine = chiave.size();
    const auto lettera = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (fine > 0 && lettera(chiave[fine - 1])) --fine;
    const bool lettere_dopo_cifre = fine < chiave.size() && fine > 0 && chiave.size() - fine <= 2 &&
                                    chiave[fine - 1] >= '0' && chiave[fine - 1] <= '9';
    if (!lettere_dopo_cifre) return {};
    return std::string(chiave.substr(0, fine));
}

bool chiave_dice_gruppo(std::string_view chiave,
                        const std::function<bool(std::string_view)>& chiavi) {
    const std::string padre = chiave_padre(chiave);
    if (padre.empty()) return false;
    if (chiavi(padre)) return true;
    std::string_view resto = chiave.substr(padre.size());
    if (resto.starts_with('.')) resto.remove_prefix(1);
    return !resto.empty() && resto.size() <= 2 && std::ranges::all_of(resto, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

bool sotto_chiave(std::string_view chiave, std::string_view gruppo) {
    if (gruppo.empty() || !chiave.starts_with(gruppo)) return false;
    if (chiave.size() == gruppo.size() || chiave[gruppo.size()] == '.') return true;
    return chiave_padre(chiave) == gruppo;
}

ComposizioneVoci::ComposizioneVoci(const ColumnMapping& mapping, Uscita uscita)
    : m_(mapping), uscita_(std::move(uscita)) {}

VoceComposta ComposizioneVoci::componi(RigaLetta r, std::size_t numero) {
    dubbi_ += prezzo_dubbio(r.prezzo, m_.decimal);
    VoceComposta out;
    out.riga = numero;
    out.ordine = r.ordine;
    out.fonti = std::move(r.fonti);
    out.voce = voce_da_riga_letta(m_, std::move(r));
    VoceImportata& v = out.voce;
    if (v.descrizione.size() > kLunghezzaMassimaVoce) {
        const std::size_t n = caratteri(v.descrizione);
        if (n > kLunghezzaMassimaVoce) {
            v.valid = false;
            v.error = troppo_lungo(n);
        }
    }
    return out;
}

void ComposizioneVoci::emetti(VoceComposta v, std::optional<double> in_lettere) {
    if (in_lettere && v.voce.valid && std::abs(*in_lettere - v.voce.prezzo) > 0.005)
        ++lettere_diverse_;
    uscita_(std::move(v));
}

void ComposizioneVoci::riga_sola(RigaLetta r, std::size_t numero) {
    if (!r.codice && r.descrizione.empty()) return;  // a blank row is no item
    emetti(componi(std::move(r), numero));
}

void ComposizioneVoci::riga(RigaLetta r, std::size_t numero) {
    // A cell whose formula failed carries no text: kept out of every text, it ends nothing.
    if (m_.struttura != StrutturaRighe::righe && !r.codice && !ha_prezzo(r) && !r.um &&
        valore_errore_foglio(r.descrizione))
        return;
    switch (m_.struttura) {
        case StrutturaRighe::righe:
            riga_sola(std::move(r), numero);
            return;
        case StrutturaRighe::continua:
            riga_continua(std::move(r), numero);
            return;
        case StrutturaRighe::gerarchica:
            riga_gerarchica(std::move(r), numero);
            return;
    }
}

void ComposizioneVoci::chiudi_continua() {
    if (!aperta_continua_) return;
    VoceComposta v = componi(std::move(*aperta_continua_), numero_continua_);
    v.da_continuazione = continuata_;
    v.coda = coda_continua_;
    emetti(std::move(v), lettere_continua_);
    aperta_continua_.reset();
}

void ComposizioneVoci::riga_continua(RigaLetta r, std::size_t numero) {
    if (r.codice) {
        chiudi_continua();
        aperta_continua_ = std::move(r);
        numero_continua_ = numero;
        lettere_continua_.reset();
        continuata_ = false;
        coda_continua_ = 0;
        return;
    }
    if (!aperta_continua_) {
        riga_sola(std::move(r), numero);
        return;
    }
    RigaLetta& voce = *aperta_continua_;
    // The figure's row repeats the price in words ("euro (otto/28)"): the price column already
    // says it, and in the description it would only hide the article's text.
    if (const auto lettere = valore_in_lettere(r.descrizione)) {
        lettere_continua_ = lettere;
    } else if (!r.descrizione.empty()) {
        accoda(voce.descrizione, r.descrizione);
        continuata_ = true;
        coda_continua_ = r.descrizione.size();
        voce.fonti.push_back({r.ordine, RuoloFonte::coda});
    }
    if (!voce.um) voce.um = std::move(r.um);
    if (!ha_prezzo(voce) && ha_prezzo(r)) voce.prezzo = std::move(r.prezzo);
    if (senza_mdo(voce.mdo) && !senza_mdo(r.mdo)) voce.mdo = std::move(r.mdo);
}

void ComposizioneVoci::chiudi_aperta() {
    if (!aperta_) return;
    chiudi_voce();
    taglia_capo();
}

void ComposizioneVoci::chiudi_voce() {
    Aperta a = std::move(*aperta_);
    aperta_.reset();

    std::vector<const Intestazione*> catena;
    catena.reserve(a.catena.size());
    for (const std::string& k : a.catena)
        if (const auto it = intestazioni_.find(k); it != intestazioni_.end())
            catena.push_back(&it->second);

    // The chapter: the deepest of the outer levels, unless that is the item's own article
    // written as text rather than as a title (a chapter that skips a level).
    std::size_t capitoli = std::min(m_.livelli_capitolo, catena.size());
    if (capitoli >= 2 && capitoli == catena.size() && catena.back()->titolo.empty() &&
        !catena.back()->titolo_riga)
        --capitoli;
    RigaLetta& r = a.r;
    std::vector<std::string_view> parti;
    bool continuata = a.continuata;
    std::string_view capitolo;
    std::size_t caratteri_capitolo = 0;
    std::vector<std::size_t> caratteri_parti;
    const Intestazione* vicina = nullptr;
    if (capitoli > 0) {
        const Intestazione& h = *catena[capitoli - 1];
        if (!m_.col_capitolo) {
            capitolo = h.titolo.empty() ? h.testo : h.titolo;
            caratteri_capitolo =
                h.titolo.empty() ? caratteri_tenuti(h.testo, h.byte_contati, h.caratteri)
                                 : caratteri_tenuti(h.titolo, h.byte_titolo, h.caratteri_titolo);
        }
        // The chapter's own article (its code written on the title and again on the article)
        // opens the text and introduces the items, like any deeper heading.
        if (!h.titolo.empty() && !h.testo.empty()) {
            parti.push_back(h.testo);
            caratteri_parti.push_back(caratteri_tenuti(h.testo, h.byte_contati, h.caratteri));
            continuata = continuata || h.continuata;
            vicina = &h;
            for (const std::size_t o : h.righe) r.fonti.push_back({o, RuoloFonte::testa});
        }
    }
    // A heading with a code deeper than the chapters is part of its items, in capitals or not.
    for (std::size_t i = capitoli; i < catena.size(); ++i) {
        const Intestazione& h = *catena[i];
        if (h.testo.empty()) continue;
        parti.push_back(h.testo);
        caratteri_parti.push_back(caratteri_tenuti(h.testo, h.byte_contati, h.caratteri));
        continuata = continuata || h.continuata;
        vicina = &h;
        for (const std::size_t o : h.righe) r.fonti.push_back({o, RuoloFonte::testa});
    }
    if (!a.etichetta.empty()) {
        parti.push_back(a.etichetta);
        caratteri_parti.push_back(caratteri(a.etichetta));
        r.fonti.push_back({a.etichetta_ordine, RuoloFonte::testa});
    }

    const bool da_intestazioni = !parti.empty();
    std::size_t lunghezza = r.descrizione.size();
    for (const std::string_view p : parti) lunghezza += p.size() + 1;
    std::optional<std::size_t> troppi;
    if (lunghezza > kLunghezzaMassimaVoce) {
        std::size_t n = caratteri(r.descrizione);
        for (const std::size_t c : caratteri_parti) n += c + 1;
        if (n > kLunghezzaMassimaVoce) troppi = n;
    }
    // A chapter's name is copied to each of its items, as their texts are: it has the same bound.
    if (!troppi && caratteri_capitolo > kLunghezzaMassimaVoce) troppi = caratteri_capitolo;
    if (!troppi && !capitolo.empty()) {
        r.capitolo = std::string(capitolo);
        // The heading names the chapter, not a title row above it.
        std::erase_if(r.fonti, [](const FonteTesto& f) { return f.ruolo == RuoloFonte::capitolo; });
    }
    if (!troppi && !parti.empty()) {
        std::string descrizione;
        descrizione.reserve(lunghezza);
        for (const std::string_view p : parti) accoda(descrizione, p);
        accoda(descrizione, r.descrizione);
        r.descrizione = std::move(descrizione);
    }
    if (!troppi && !r.introduzione && vicina) r.introduzione = vicina->testo;
    VoceComposta v = componi(std::move(r), a.numero);
    if (troppi) {
        v.voce.valid = false;
        v.voce.error = troppo_lungo(*troppi);
    }
    v.da_intestazioni = da_intestazioni;
    v.da_continuazione = continuata;
    v.coda = a.coda;
    emetti(std::move(v), a.in_lettere);
}

void ComposizioneVoci::continua_aperta(const std::string& testo, std::size_t ordine) {
    Aperta& a = *aperta_;
    accoda(a.r.descrizione, testo);
    a.continuata = true;
    a.coda = testo.size();
    a.r.fonti.push_back({ordine, RuoloFonte::coda});
    in_continuazione_ = true;
    // A label heads short items of its group: one whose price stands on a text going on over
    // rows of its own is an article of its own, and the label reaches no further.
    if (!a.etichetta.empty() && ha_prezzo(a.r)) etichetta_.clear();
    if (a.chiave.empty()) return;
    // The item may head rows below it: they open with its whole text.
    const auto it = intestazioni_.find(a.chiave);
    if (it == intestazioni_.end()) return;
    it->second.coda_da = it->second.testo.size();
    it->second.coda_ordine = ordine;
    accoda(it->second.testo, testo);
    it->second.continuata = true;
    if (it->second.righe.size() < kFontiIntestazione) it->second.righe.push_back(ordine);
}

void ComposizioneVoci::senza_codice(RigaLetta r, std::size_t numero) {
    const bool prezzata = ha_prezzo(r);
    if (!prezzata && r.descrizione.empty()) return;  // blank rows end nothing
    if (!aperta_ && capo_.empty()) {
        riga_sola(std::move(r), numero);
        return;
    }
    if (prezzata) {
        // The price of the article above, written on the rows below it.
        if (aperta_ && !aperta_->chiave.empty() && !ha_prezzo(aperta_->r)) {
            Aperta& a = *aperta_;
            if (!r.descrizione.empty()) {
                if (const auto lettere = valore_in_lettere(r.descrizione))
                    a.in_lettere = lettere;
                else
                    continua_aperta(r.descrizione, r.ordine);
            }
            if (!a.r.um) a.r.um = std::move(r.um);
            a.r.prezzo = std::move(r.prezzo);
            if (senza_mdo(a.r.mdo) && !senza_mdo(r.mdo)) a.r.mdo = std::move(r.mdo);
            if (!etichetta_.empty() && etichetta_capo_ == a.chiave) {
                a.etichetta = std::move(etichetta_);
                a.etichetta_ordine = etichetta_ordine_;
                etichetta_.clear();
            }
            return;
        }
        // An item of the nearest heading, under its code.
        const std::string capo =
            aperta_ && !aperta_->chiave.empty() && !ha_prezzo(aperta_->r) ? aperta_->chiave : capo_;
        chiudi_aperta();
        const auto it = intestazioni_.find(capo);
        if (it == intestazioni_.end()) {
            riga_sola(std::move(r), numero);
            return;
        }
        Aperta a;
        a.numero = numero;
        for (const std::string_view p : prefissi_codice(capo))
            if (intestazioni_.contains(p)) a.catena.emplace_back(p);
        a.catena.push_back(capo);
        if (!etichetta_.empty() && std::ranges::find(a.catena, etichetta_capo_) != a.catena.end()) {
            a.etichetta = etichetta_;
            a.etichetta_ordine = etichetta_ordine_;
        }
        r.codice = it->second.codice;
        if (const auto lettere = valore_in_lettere(r.descrizione)) {
            a.in_lettere = lettere;
            r.descrizione.clear();
        }
        a.r = std::move(r);
        aperta_ = std::move(a);
        in_continuazione_ = false;
        return;
    }

    if (const auto lettere = valore_in_lettere(r.descrizione)) {
        if (aperta_) aperta_->in_lettere = lettere;
        return;
    }
    // A title without a code names a part of the list, not of an item.
    if (!r.um && scritto_in_maiuscole(r.descrizione)) {
        etichetta_.clear();
        in_continuazione_ = false;
        return;
    }
    if (!aperta_) {
        // Under a heading whose item has gone: the rows continue the heading.
        const auto it = intestazioni_.find(capo_);
        if (it != intestazioni_.end()) {
            accoda(it->second.testo, r.descrizione);
            if (it->second.righe.size() < kFontiIntestazione) it->second.righe.push_back(r.ordine);
        }
        return;
    }
    Aperta& a = *aperta_;
    const bool intestazione = !a.chiave.empty() && !ha_prezzo(a.r);
    if (intestazione) {
        Intestazione& h = intestazioni_[a.chiave];
        if (h.titolo_riga && h.titolo.empty()) {
            // A note under a title: kept out of the chapter's name.
            in_continuazione_ = true;
            return;
        }
        // A row with the unit completes the article whose price comes below.
        if (r.um) {
            if (!a.r.um) a.r.um = std::move(r.um);
            continua_aperta(r.descrizione, r.ordine);
            return;
        }
        if (!in_continuazione_ && !annuncia(r.descrizione) && sembra_etichetta(r.descrizione) &&
            !h.testo.empty()) {
            etichetta_ = std::move(r.descrizione);
            etichetta_ordine_ = r.ordine;
            etichetta_capo_ = a.chiave;
            return;
        }
        continua_aperta(r.descrizione, r.ordine);
        return;
    }
    // A short text announcing the rows below it, right above the next item ("per volte:"),
    // labels that item's group as any label does.
    // A longer one too where it opens as the heading's last row did, which was the label of
    // the group above ("Prestazione termica del serramento: … zona climatica C …:", then "…
    // zona climatica E …:").
    const auto capo = a.catena.empty() ? intestazioni_.end() : intestazioni_.find(a.catena.back());
    const bool come_coda_capo =
        capo != intestazioni_.end() &&
        ((capo->second.coda_da < capo->second.testo.size() &&
          parola_iniziale(std::string_view(capo->second.testo).substr(capo->second.coda_da)) ==
              parola_iniziale(r.descrizione)) ||
         (!capo->second.parola_gruppi.empty() &&
          capo->second.parola_gruppi == parola_iniziale(r.descrizione)));
    const bool annuncio_di_gruppo =
        sopra_codice_ && annuncia(r.descrizione) &&
        (caratteri(r.descrizione) <= kCaratteriEtichetta || come_coda_capo);
    // Between two items of a group whose first item no label heads, a row that is no title is
    // no label: it lists what the item above is made of ("resistenza a trazione >= 13kN/m").
    // Nor does such a row label anything with no item of its group below it; nor any row set
    // apart from the item below by a blank row, right under the item above.
    const bool voce_sopra = !a.chiave.empty() && ha_prezzo(a.r);
    const bool titolo = titolo_di_gruppo(r.descrizione);
    const bool senza_etichette = voce_sopra && sorella_nuova_ && !titolo &&
                                 senza_etichette_.contains(chiave_padre(a.chiave)) &&
                                 !annuncio_di_gruppo && !come_coda_capo;
    const bool nulla_sotto = voce_sopra && ((fuori_gruppo_ && !titolo) || staccata_);
    if (in_continuazione_ || annuncia(a.r.descrizione) || inizia_elenco(r.descrizione) ||
        !(sembra_etichetta(r.descrizione) || annuncio_di_gruppo) || senza_etichette ||
        nulla_sotto ||
        continua_riga_sopra(testo_sopra_, caratteri(testo_sopra_), r.descrizione,
                            codici_muti(a.chiave))) {
        continua_aperta(r.descrizione, r.ordine);
        return;
    }
    etichetta_ = std::move(r.descrizione);
    etichetta_ordine_ = r.ordine;
    etichetta_capo_ = a.catena.empty() ? std::string() : a.catena.back();
    // The heading's last row above its first item, begun as this label is ("Con superficie
    // liscia", then "Con superficie splittata"), labelled that first group: it reaches up to
    // this label, and the items below take this one instead.
    const auto it = intestazioni_.find(etichetta_capo_);
    if (it == intestazioni_.end()) return;
    Intestazione& h = it->second;
    if (h.coda_da >= h.testo.size() ||
        parola_iniziale(std::string_view(h.testo).substr(h.coda_da)) != parola_iniziale(etichetta_))
        return;
    h.parola_gruppi = parola_iniziale(etichetta_);
    // The item above, still open, is of that first group.
    taglio_ = etichetta_capo_;
}

void ComposizioneVoci::taglia_capo() {
    if (!taglio_) return;
    const auto it = intestazioni_.find(*taglio_);
    taglio_.reset();
    if (it == intestazioni_.end()) return;
    Intestazione& h = it->second;
    if (h.coda_da >= h.testo.size()) return;
    h.testo.resize(h.coda_da);
    std::erase(h.righe, h.coda_ordine);
    h.coda_da = std::string::npos;
    h.byte_contati = std::string::npos;
}

void ComposizioneVoci::rilascia_attesa(bool prima_di_codice) {
    std::vector<std::pair<RigaLetta, std::size_t>> attesa = std::move(in_attesa_);
    in_attesa_.clear();
    for (std::size_t i = 0; i < attesa.size(); ++i) {
        auto& [r, numero] = attesa[i];
        std::string testo = r.descrizione;
        sopra_codice_ = prima_di_codice && i + 1 == attesa.size();
        senza_codice(std::move(r), numero);
        sopra_codice_ = false;
        testo_sopra_ = std::move(testo);
    }
}

bool ComposizioneVoci::segue_aperta() const {
    if (!aperta_) return false;
    if (aperta_->chiave.empty() || ha_prezzo(aperta_->r)) return true;
    // A note under a title is kept out of the chapter's name, as any row under it.
    const auto it = intestazioni_.find(aperta_->chiave);
    return it == intestazioni_.end() || !(it->second.titolo_riga && it->second.titolo.empty());
}

bool ComposizioneVoci::codici_muti(const std::string& chiave) const {
    const std::string padre = chiave_padre(chiave);
    return padre.empty() || (!intestazioni_.contains(padre) && !prezzate_viste_.contains(padre));
}

bool ComposizioneVoci::livello_saltato(const std::string& chiave) {
    std::string padre = chiave_padre(chiave);
    // Past the items whose codes only seem to head it.
    while (!padre.empty() && prezzate_viste_.contains(padre)) padre = chiave_padre(padre);
    if (padre.empty() || padre == ultima_chiave_ || intestazioni_.contains(padre)) return false;
    // Under the heading above the rows, or after an item: not beside a heading of another code.
    if (aperta_ && !aperta_->chiave.empty() && !ha_prezzo(aperta_->r) &&
        !estende(chiave, aperta_->chiave))
        return false;
    // Under the rows that name the levels above it, or under nothing named.
    const RigaLetta& prima = in_attesa_.front().first;
    if (inizia_a_meta_frase(prima.descrizione)) return false;
    // A heading the next code extends is only a heading; an item above goes out whole.
    if (aperta_ && !aperta_->chiave.empty() && !ha_prezzo(aperta_->r) &&
        estende(chiave, aperta_->chiave))
        aperta_.reset();
    else
        chiudi_aperta();
    if (!ultima_chiave_.empty() && !estende(padre, ultima_chiave_))
        intestazioni_.erase(ultima_chiave_);
    Intestazione h;
    h.codice = padre;
    for (auto& [r, numero] : in_attesa_) {
        accoda(h.testo, r.descrizione);
        if (h.righe.size() < kFontiIntestazione) h.righe.push_back(r.ordine);
    }
    h.continuata = in_attesa_.size() > 1;
    testo_sopra_ = in_attesa_.back().first.descrizione;
    in_attesa_.clear();
    intestazioni_.insert_or_assign(padre, std::move(h));
    ultima_chiave_ = padre;
    capo_ = padre;
    etichetta_.clear();
    in_continuazione_ = false;
    return true;
}

void ComposizioneVoci::riga_gerarchica(RigaLetta r, std::size_t numero) {
    if (!r.codice && r.segue_sopra && segue_aperta()) {
        // A piece of the text above, or a note on it: the list says so, whatever the row reads.
        if (attesa_chiusa_) attesa_chiusa_ = false;
        rilascia_attesa();
        ++testi_dopo_codice_;
        testo_sopra_ = r.descrizione;
        continua_aperta(r.descrizione, r.ordine);
        return;
    }
    if (!r.codice) {
        // Rows held under an item stay held past blank rows: the next code tells whether an
        // item of their group follows them.
        const bool vuota = !ha_prezzo(r) && r.descrizione.empty();
        if (vuota && !in_attesa_.empty() && aperta_ && !aperta_->chiave.empty() &&
            ha_prezzo(aperta_->r)) {
            attesa_chiusa_ = true;
            return;
        }
        if (vuota && testi_dopo_codice_ == 0) vuota_sotto_codice_ = true;
        if (attesa_chiusa_) {
            attesa_chiusa_ = false;
            rilascia_attesa();
        }
        if (!r.descrizione.empty()) ++testi_dopo_codice_;
        const bool attende = !ha_prezzo(r) && !r.descrizione.empty() && !r.um && aperta_ &&
                             !scritto_in_maiuscole(r.descrizione) &&
                             !valore_in_lettere(r.descrizione) &&
                             (!in_attesa_.empty() ||
                              (!inizia_elenco(r.descrizione) && !annuncia(aperta_->r.descrizione) &&
                               !continua_riga_sopra(testo_sopra_, caratteri(testo_sopra_),
                                                    r.descrizione, codici_muti(aperta_->chiave))));
        if (attende) {
            in_attesa_.emplace_back(std::move(r), numero);
            return;
        }
        rilascia_attesa();
        std::string testo = r.descrizione;
        senza_codice(std::move(r), numero);
        if (!testo.empty()) testo_sopra_ = std::move(testo);
        return;
    }
    std::string chiave = chiave_codice(*r.codice);
    const bool prezzata = ha_prezzo(r);
    if (!in_attesa_.empty() && !(prezzata && livello_saltato(chiave))) {
        // Where the codes nest: an item numbered under a heading, and the next code not.
        fuori_gruppo_ = aperta_ && !aperta_->chiave.empty() && ha_prezzo(aperta_->r) &&
                        !aperta_->catena.empty() &&
                        !(prezzata && estende(chiave, aperta_->catena.back()));
        staccata_ = aperta_ && !aperta_->catena.empty() && attesa_chiusa_ && !vuota_sotto_codice_;
        if (prezzata && aperta_ && !aperta_->chiave.empty() && ha_prezzo(aperta_->r) &&
            chiave_padre(chiave) == chiave_padre(aperta_->chiave)) {
            const auto g = senza_etichette_.find(chiave_padre(chiave));
            sorella_nuova_ = g != senza_etichette_.end() &&
                             !g->second.contains(impronta_confronto(r.descrizione));
        }
        rilascia_attesa(!attesa_chiusa_);
        fuori_gruppo_ = false;
        sorella_nuova_ = false;
        staccata_ = false;
    }
    attesa_chiusa_ = false;
    vuota_sotto_codice_ = false;
    const std::string codice_prima = ultima_chiave_;
    const bool testi_sopra = testi_dopo_codice_ > 0;
    testi_dopo_codice_ = 0;
    testo_sopra_ = r.descrizione;
    if (prezzata) prezzate_viste_.insert(chiave);
    if (aperta_) {
        Aperta& a = *aperta_;
        const bool senza_prezzo = !a.chiave.empty() && !ha_prezzo(a.r);
        if (senza_prezzo && estende(chiave, a.chiave)) {
            aperta_.reset();  // only a heading
        } else if (senza_prezzo && chiave == a.chiave && !prezzata) {
            // The same code on a title and on the article under it: one heading.
            Intestazione& h = intestazioni_[chiave];
            if (h.titolo.empty()) h.titolo = std::move(h.testo);
            h.testo = r.descrizione;
            h.titolo_riga = false;
            a.r.descrizione = std::move(r.descrizione);
            a.numero = numero;
            in_continuazione_ = false;
            return;
        } else {
            chiudi_aperta();
        }
    }
    // A row heads the rows below it only when the very next code extends its own: an item whose
    // code a later sub-item only seems to extend, past other items, heads nothing.
    if (!ultima_chiave_.empty() && ultima_chiave_ != chiave && !estende(chiave, ultima_chiave_))
        intestazioni_.erase(ultima_chiave_);
    ultima_chiave_ = chiave;
    Aperta a;
    a.numero = numero;
    for (const std::string_view p : prefissi_codice(chiave))
        if (intestazioni_.contains(p)) a.catena.emplace_back(p);
    capo_ = a.catena.empty() ? std::string() : a.catena.back();
    // The first item of a group, right under its heading: whether a label heads it tells
    // whether rows between its items may be labels.
    if (prezzata && !capo_.empty() && codice_prima == capo_ && chiave_padre(chiave) == capo_ &&
        !testi_sopra)
        senza_etichette_.try_emplace(capo_);
    if (prezzata)
        if (const auto g = senza_etichette_.find(chiave_padre(chiave)); g != senza_etichette_.end())
            g->second.insert(impronta_confronto(r.descrizione));
    // A label heads the items of its group, up to the next heading.
    if (!etichetta_.empty()) {
        if (prezzata && std::ranges::find(a.catena, etichetta_capo_) != a.catena.end()) {
            a.etichetta = etichetta_;
            a.etichetta_ordine = etichetta_ordine_;
        } else {
            etichetta_.clear();
        }
    }
    Intestazione h;
    h.codice = *r.codice;
    h.testo = r.descrizione;
    h.titolo_riga = !prezzata && scritto_in_maiuscole(r.descrizione);
    intestazioni_.insert_or_assign(chiave, std::move(h));
    a.chiave = std::move(chiave);
    a.r = std::move(r);
    aperta_ = std::move(a);
    in_continuazione_ = false;
}

void ComposizioneVoci::fine() {
    // Rows after the last item may be the list's foot: left to it as they were.
    rilascia_attesa();
    attesa_chiusa_ = false;
    vuota_sotto_codice_ = false;
    testi_dopo_codice_ = 0;
    senza_etichette_.clear();
    chiudi_continua();
    chiudi_aperta();
    intestazioni_.clear();
    prezzate_viste_.clear();
    ultima_chiave_.clear();
}
