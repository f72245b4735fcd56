#include "foglio/testi_a_pezzi.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "foglio/struttura_prezzario.h"
#include "text/codice.h"
#include "text/white_space.h"

namespace {

// How notes on the item above open, in lower case, their accents and apostrophes as the lists
// write them. A word is matched whole: "compreso" opens a note, "comprensivo" does not.
constexpr std::string_view kAperture[] = {"n.b.",
                                          "n.b",
                                          "nb:",
                                          "nb.",
                                          "nota:",
                                          "nota bene",
                                          "note:",
                                          "nel prezzo",
                                          "nei prezzi",
                                          "sono compresi",
                                          "sono comprese",
                                          "sono esclusi",
                                          "sono escluse",
                                          "compreso",
                                          "compresa",
                                          "compresi",
                                          "comprese",
                                          "escluso",
                                          "esclusa",
                                          "esclusi",
                                          "escluse",
                                          "\xC3\xA8 compreso",
                                          "\xC3\xA8 compresa",
                                          "\xC3\xA8 escluso",
                                          "\xC3\xA8 esclusa",
                                          "e' compreso",
                                          "e' escluso",
                                          "e\xE2\x80\x99 compreso",
                                          "e\xE2\x80\x99 escluso"};

// The longest text that may read as a title in mixed case among the pieces of a list's texts.
constexpr std::size_t kTitoloTraPezzi = 60;

bool fine_parola(std::string_view t, std::size_t at) {
    if (at >= t.size()) return true;
    const unsigned char c = static_cast<unsigned char>(t[at]);
    return !(std::isalnum(c) || c >= 0x80);
}

}  // namespace

bool apre_nota(std::string_view testo) {
    const std::string_view t = trim_white_space(testo);
    if (t.empty()) return false;
    // Only the first words are looked at: a note opens with them.
    const std::string inizio = minuscole(t.substr(0, std::min<std::size_t>(t.size(), 24)));
    return std::ranges::any_of(kAperture, [&](std::string_view a) {
        // The opening alone ("Note:") announces the notes below it, at a list's foot.
        if (!std::string_view(inizio).starts_with(a) || t.size() <= a.size() + 2) return false;
        // "n.b." and "nota:" end in a sign of their own; a word must end where it does.
        const char ultimo = a.back();
        return ultimo == '.' || ultimo == ':' || fine_parola(inizio, a.size());
    });
}

bool apre_con_codice(std::string_view t) {
    t = trim_white_space(t);
    const std::size_t blank = t.find(' ');
    if (blank == std::string_view::npos || blank == 0 || blank > 20) return false;
    // A code starts with a figure or a letter ("-10 °C" is a figure of the text).
    if (!std::isalnum(static_cast<unsigned char>(t.front()))) return false;
    bool cifra = false, altro = false;
    for (const char c : t.substr(0, blank)) {
        if (c >= '0' && c <= '9')
            cifra = true;
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
                 c == '/' || c == '_')
            altro = true;
        else
            return false;
    }
    return cifra && altro;
}

bool puo_intestare(std::string_view testo, std::string_view sopra, bool titoli_a_parte) {
    testo = trim_white_space(testo);
    if (apre_con_codice(testo)) return true;
    // A list that sets its titles apart (capitals, style) writes no title in mixed case.
    if (titoli_a_parte) return false;
    // Among pieces a title is short and announces nothing: "Pavimenti e rivestimenti", not "Per
    // ogni prova e per profondità misurate a partire dal piano di campagna: da 40,01 m a 60,00 m".
    // A text announcing the rows below it (":") goes on in them.
    const std::string_view s = trim_white_space(sopra);
    if (!s.empty() && s.back() == ':') return false;
    return titolo_di_gruppo(testo) && !finisce_a_meta_frase(sopra) &&
           testo.find(':') == std::string_view::npos && caratteri_testo(testo) <= kTitoloTraPezzi;
}

void TestiAPezzi::riga(bool codice, bool prezzata, std::string_view testo, bool titolo) {
    testo = trim_white_space(testo);
    if (!codice) {
        // A blank row, a title or an item without a code sets the rows below apart.
        if ((testo.empty() && !prezzata) || titolo || prezzata) {
            sotto_voce_ = in_corsa_ = false;
            return;
        }
        if (!sotto_voce_) return;
        if (!in_corsa_) solo_titoli_ = true;
        in_corsa_ = true;
        solo_titoli_ = solo_titoli_ && titolo_di_gruppo(testo) && !apre_nota(testo);
        return;
    }
    if (in_corsa_ && !solo_titoli_ && !testo.empty()) {
        if (voce_di_testo_proprio(testo))
            ++pezzi_;
        else
            ++teste_;
    }
    in_corsa_ = false;
    sotto_voce_ = prezzata;
}

bool TestiAPezzi::a_pezzi() const {
    return pezzi_ >= kPezziMinimi && teste_ * 10 <= pezzi_;
}
