// Record ordering where the database's ORDER BY cannot give the order.
//
// Owns: dotted numbers ("2.10" after "2.9"), the order of codes ("3.01.2" before "3.01.10"), the
// order of the safety summary's interferences and the order of searched price-list items by the
// user's choice of price lists. Guarantees: (1) every rule is a strict "less than" suited to
// std::stable_sort: records it finds equal keep the order in which they were produced; (2) texts
// other than codes compare on their UTF-8 bytes as unsigned values, the shorter first when one is a
// prefix of the other; (3) nothing here fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {

// A dotted number: the text split at every ".", each piece trimmed of Unicode white space and
// read as a signed 64-bit decimal with an optional sign; a piece that is empty, a lone sign,
// holds any other character or overflows reads as -1. "A.01.10" -> [-1, 1, 10]; "" -> [-1].
std::vector<std::int64_t> parse_dotted_number(std::string_view text);

// Element by element as signed integers; a prefix comes first. Negative, zero or positive.
int compare_dotted_numbers(std::string_view a, std::string_view b);

// Byte by byte as unsigned values; a prefix comes first.
int compare_text_bytes(std::string_view a, std::string_view b);

// The order of price codes, one rule for every list sorted by code: piece by piece, a run of
// ASCII digits against a run of digits as the number it writes ("3.01.2" before "3.01.10",
// however long), any other piece byte by byte, a piece of digits against another by their first
// bytes; a code that is the start of another first. Codes equal so far ("3.1" and "3.01") go
// byte by byte, so that only identical texts are equal. Negative, zero or positive.
int compare_codici(std::string_view a, std::string_view b);

// The name of the SQL collation that orders by `compare_codici`, registered on every
// connection: ORDER BY codice COLLATE CODICE.
inline constexpr std::string_view kCollazioneCodice = "CODICE";

// The code's sort key: bytes that compare (as memcmp, a shorter one first when it is the start of
// the other) exactly as `compare_codici` compares their codes, so that a plain index keeps a
// list's items in code order. A run of text is its bytes and a 0 byte; a run of digits is "0",
// the length of its number without leading zeros and its digits; then a 0 byte and the code's
// own bytes, which order the codes equal so far. A code holding a 0 byte may sort apart.
std::string chiave_ordine_codice(std::string_view codice);

// What the interference order reads of a record of the safety summary.
struct InterferenzaKey {
    std::int64_t dal = 0;        // first day of the overlap
    std::string_view a_numero;   // number of the first work ("3", "2.5")
    std::string_view b_numero;   // number of the second work
    std::string_view a_riga_id;  // bill row of the first work
    std::string_view b_riga_id;  // bill row of the second work
};

// By day, then the two numbers as dotted numbers, then the two row ids as texts.
bool interferenza_before(const InterferenzaKey& x, const InterferenzaKey& y);

// What the price-list order reads of a searched item (`VocePrezzo`).
struct VoceOrderKey {
    std::string_view prezzario_id;
    std::optional<std::string_view> codice;
};

// The order of the price lists the user chose (the list L of the Part), indexed once.
class PrezzarioOrder {
  public:
    explicit PrezzarioOrder(std::span<const std::string> ids);
    // The position of the first equal id; an id not in L sorts after all of them (size of L).
    std::size_t position(std::string_view prezzario_id) const;
    // By position in L (only when L is not empty), then by code: no code first, then as
    // `compare_codici` orders them.
    bool before(const VoceOrderKey& x, const VoceOrderKey& y) const;

  private:
    std::unordered_map<std::string_view, std::size_t> positions_;
    std::size_t size_ = 0;
};

// Stable sort of items with members `prezzario_id` (text) and `codice` (optional text).
// `ids` must outlive the call only.
template <class Voce>
void sort_voci_by_prezzari(std::vector<Voce>& voci, std::span<const std::string> ids) {
    const PrezzarioOrder order(ids);
    auto key = [](const Voce& v) {
        return VoceOrderKey{v.prezzario_id,
                            v.codice ? std::optional<std::string_view>(*v.codice) : std::nullopt};
    };
    std::stable_sort(voci.begin(), voci.end(),
                     [&](const Voce& x, const Voce& y) { return order.before(key(x), key(y)); });
}

}  // namespace db
