/*
 * Packs the events of a sheet into byte blocks and later plays them back in the same order.
 * Writing bounds the size of an entry first, opens a block when the last one lacks room, then
 * appends a tag byte, the row, the column and whatever the kind needs. Reading takes the same
 * fields in the same order, so both sides must change together. Rows are stored as distances from
 * the previous event, which makes an entry meaningless without those before it.
 */
#include "foglio/registro_celle.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The first byte of an entry: its kind in the low three bits, then its flags.
enum : unsigned char {
    kRegVuota = 0,
    kRegNumero = 1,
    kRegTesto = 2,
    kRegFormula = 3,
    kRegRipeti = 4,
    kRegRigheNascoste = 5,
    kRegColonneNascoste = 6,
    kRegVista = 7,  // a text where it lies, written as its place
    // Mask of the low three bits. The eight kinds fill it, so a ninth would have to move the flags
    // up.
    kRegTipo = 7,
    kRegEvidenziata = 1 << 3,
    kRegSeUnita = 1 << 4,
    kRegPiuColonne = 1 << 5,
};

// A 64-bit number at seven bits a byte: nine bytes carry 63 bits, the tenth the last one.
constexpr std::size_t kRegVarintMassimo = 10;

// Low seven bits first, the high bit set while more follow: 300 becomes 0xAC 0x02. Returns the
// place after the last byte.
unsigned char* registro_scrivi_varint(unsigned char* at, std::uint64_t x) {
    while (x >= 0x80) {
        *at++ = static_cast<unsigned char>(x | 0x80);
        x >>= 7;
    }
    *at++ = static_cast<unsigned char>(x);
    return at;
}

// Leaves `at` after the number. The byte with a clear high bit ends the loop, so `at` must stand
// where a number was written.
std::uint64_t registro_leggi_varint(const unsigned char*& at) {
    std::uint64_t x = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char b = *at++;
        x |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return x;
    }
}

// A signed distance as an unsigned number, small for small distances either way.
std::uint64_t registro_zigzag(std::uint64_t from, std::uint64_t to) {
    const std::uint64_t d = to - from;  // modulo 2^64
    // Forward distances become even and backward ones odd: from 5 to 7 gives 4, from 5 to 4 gives
    // 1.
    return (d << 1) ^ (0 - (d >> 63));
}

std::uint64_t registro_da_zigzag(std::uint64_t from, std::uint64_t z) {
    return from + ((z >> 1) ^ (0 - (z & 1)));
}

unsigned char registro_tipo_di(EventoCelle::Tipo tipo, const CellaFoglio& value) {
    switch (tipo) {
        case EventoCelle::Tipo::RipetiRiga:
            return kRegRipeti;
        case EventoCelle::Tipo::NascondiRighe:
            return kRegRigheNascoste;
        case EventoCelle::Tipo::NascondiColonne:
            return kRegColonneNascoste;
        case EventoCelle::Tipo::Cella:
            break;
    }
    if (std::holds_alternative<NumeroCella>(value)) return kRegNumero;
    if (std::holds_alternative<std::string>(value)) return kRegTesto;
    if (std::holds_alternative<FormulaSenzaValore>(value)) return kRegFormula;
    return kRegVuota;
}

}  // namespace

// The most an entry of `value` takes (one of no value, when it is no cell).
std::size_t RegistroCelle::costo(const CellaFoglio& value, std::string_view stabile) {
    // The tag, then row, column and columns at their longest. `scrivi` writes without further
    // checks, so this must stay an upper bound when an entry gains a field.
    std::size_t n = 1 + 3 * kRegVarintMassimo;
    if (const auto* t = std::get_if<std::string>(&value))
        n += kRegVarintMassimo + (stabile.data() ? sizeof(const char*) : t->size());
    if (std::holds_alternative<NumeroCella>(value)) n += sizeof(double) + kRegVarintMassimo;
    return n;
}

std::size_t RegistroCelle::memoria_dopo(const CellaFoglio& value, std::string_view stabile) const {
    const std::size_t needed = costo(value, stabile);
    // The same test as in `scrivi`: the figure grows by whole blocks, or by the entry when it is
    // larger than one.
    if (!blocchi_.empty() && blocchi_.back().capacity - blocchi_.back().size >= needed)
        return memoria_;
    return memoria_ + std::max(kBlocco, needed);
}

void RegistroCelle::scrivi(EventoCelle::Tipo tipo, std::uint64_t row, std::uint64_t col,
                           std::uint64_t cols, const CellaFoglio& value, bool evidenziata,
                           bool se_unita, std::string_view stabile) {
    static const CellaFoglio kNessuno;
    // Other kinds carry no value, and the reader expects none after their columns.
    const CellaFoglio& v = tipo == EventoCelle::Tipo::Cella ? value : kNessuno;
    const auto* testo = std::get_if<std::string>(&v);
    // Only the lengths are compared here; that the bytes agree is up to the caller.
    if (!testo || testo->size() != stabile.size()) stabile = {};
    const std::size_t needed = costo(v, stabile);
    // Room left in the last block stays unused, since an entry is not split.
    if (blocchi_.empty() || blocchi_.back().capacity - blocchi_.back().size < needed) {
        const std::size_t capacity = std::max(kBlocco, needed);
        blocchi_.push_back(
            {std::make_unique_for_overwrite<unsigned char[]>(capacity), capacity, 0});
        memoria_ += capacity;
    }
    Blocco& b = blocchi_.back();
    unsigned char* at = b.data.get() + b.size;
    unsigned char tag =
        stabile.data() ? static_cast<unsigned char>(kRegVista) : registro_tipo_di(tipo, v);
    if (evidenziata) tag |= kRegEvidenziata;
    if (se_unita) tag |= kRegSeUnita;
    // A single column is left out, and the reader puts the 1 back.
    if (cols != 1) tag |= kRegPiuColonne;
    *at++ = tag;
    at = registro_scrivi_varint(at, registro_zigzag(ultima_riga_, row));
    ultima_riga_ = row;
    at = registro_scrivi_varint(at, col);
    if (tag & kRegPiuColonne) at = registro_scrivi_varint(at, cols);
    if (const auto* x = std::get_if<NumeroCella>(&v)) {
        // Entries are not aligned, hence the copy by bytes.
        std::memcpy(at, &x->valore, sizeof(double));
        at += sizeof(double);
        // Zigzag keeps a negative count short: -1 takes one byte instead of ten.
        at = registro_scrivi_varint(
            at, registro_zigzag(0, static_cast<std::uint64_t>(std::int64_t{x->decimali})));
    } else if (stabile.data()) {
        const char* place = stabile.data();
        std::memcpy(at, &place, sizeof place);
        at += sizeof place;
        at = registro_scrivi_varint(at, stabile.size());
    } else if (const auto* t = std::get_if<std::string>(&v)) {
        at = registro_scrivi_varint(at, t->size());
        if (!t->empty()) std::memcpy(at, t->data(), t->size());
        at += t->size();
    }
    b.size = static_cast<std::size_t>(at - b.data.get());
}

Status RegistroCelle::leggi_tutti(const std::function<Status(EventoCelle&)>& evento) {
    // The log is emptied before the first event is handed out, so it is empty and ready for new
    // events even when `evento` fails midway.
    std::vector<Blocco> blocchi = std::move(blocchi_);
    blocchi_.clear();
    memoria_ = 0;
    ultima_riga_ = 0;
    // Kept across blocks, as the distances run on from one to the next.
    std::uint64_t riga = 0;
    // One event serves for all entries; each field is set anew every time, so `evento` may move
    // the value out.
    EventoCelle e;
    for (Blocco& b : blocchi) {
        const unsigned char* at = b.data.get();
        const unsigned char* const end = at + b.size;
        while (at < end) {
            const unsigned char tag = *at++;
            const unsigned char tipo = tag & kRegTipo;
            e.tipo = tipo == kRegRipeti            ? EventoCelle::Tipo::RipetiRiga
                     : tipo == kRegRigheNascoste   ? EventoCelle::Tipo::NascondiRighe
                     : tipo == kRegColonneNascoste ? EventoCelle::Tipo::NascondiColonne
                                                   : EventoCelle::Tipo::Cella;
            e.evidenziata = (tag & kRegEvidenziata) != 0;
            e.se_unita = (tag & kRegSeUnita) != 0;
            riga = registro_da_zigzag(riga, registro_leggi_varint(at));
            e.row = riga;
            e.col = registro_leggi_varint(at);
            e.cols = (tag & kRegPiuColonne) ? registro_leggi_varint(at) : 1;
            if (tipo == kRegNumero) {
                double x = 0;
                std::memcpy(&x, at, sizeof(double));
                at += sizeof(double);
                const auto decimali =
                    static_cast<int>(registro_da_zigzag(0, registro_leggi_varint(at)));
                e.value = NumeroCella(x, decimali);
            } else if (tipo == kRegVista) {
                const char* place = nullptr;
                std::memcpy(&place, at, sizeof place);
                at += sizeof place;
                const auto size = static_cast<std::size_t>(registro_leggi_varint(at));
                // The text is copied only now, so what it points into must still be alive.
                e.value = std::string(place, size);
            } else if (tipo == kRegTesto) {
                const auto size = static_cast<std::size_t>(registro_leggi_varint(at));
                e.value = std::string(reinterpret_cast<const char*>(at), size);
                at += size;
            } else if (tipo == kRegFormula) {
                e.value = FormulaSenzaValore{};
            } else {
                e.value = std::monostate{};
            }
            TRY(evento(e));
        }
        // Freed before the next block is read, so memory falls while the sheet is gathered again.
        b.data.reset();
    }
    return {};
}
