// The comparison of offers as tables of small offers: matching keys, lowest prices and ties,
// gaps valued at the lowest price, and groups of one offer that fall on one key.
#include "confronto/confronto.h"

#include <gtest/gtest.h>

#include "importi/importi.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Builds small offer tables by hand, runs them through the comparison and checks the rows, prices
// and totals that come back. Each test passes one list of items per offer to confronta, which
// invents as many offers as there are lists, so an offer is known by its index alone. voce_offerta
// gets the amount from calc_importo, so expected totals are sums of rounded amounts.
VoceOfferta voce_offerta(std::string codice, std::string descrizione, double qty, double prezzo) {
    return {std::move(codice), std::move(descrizione), "m", qty, prezzo, calc_importo(qty, prezzo)};
}

std::vector<Offerta> offerte(std::size_t n) {
    // The index gives both id and name: offer 0 is "c0", "Ditta A". The letter stays within A to Z
    // only up to 26 offers.
    std::vector<Offerta> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({"c" + std::to_string(i), "Ditta " + std::string(1, char('A' + i))});
    return out;
}

ConfrontoPreventivi confronta(std::vector<std::vector<VoceOfferta>> voci) {
    // The size is read before the move: the order in which call arguments are evaluated is
    // unspecified, so voci.size() inside the call could see an emptied vector.
    const std::size_t n = voci.size();
    return confronta_offerte(offerte(n), std::move(voci));
}

TEST(ConfrontoOfferte, KeysMatchCodesByAsciiCaseAndDescriptionsByWords) {
    struct Caso {
        VoceOfferta a, b;
        bool uguali;
    };
    // Codes ignore outer blanks and ASCII case only, so "À.01" and "à.01" differ, while
    // descriptions also fold "À". A no-break space separates words like a plain one, and a code
    // made only of U+2003 counts as empty, leaving the description to decide.
    const std::vector<Caso> casi = {
        {voce_offerta("A.01", "x", 1, 1), voce_offerta(" a.01 ", "y", 1, 1), true},
        {voce_offerta("À.01", "x", 1, 1), voce_offerta("à.01", "x", 1, 1), false},
        {voce_offerta("", "Scavo   a mano", 1, 1), voce_offerta("", "scavo a mano", 1, 1), true},
        {voce_offerta("", "Àrea\u00a0verde", 1, 1), voce_offerta("", "àrea verde", 1, 1), true},
        // A code decides alone: the same description under another code is another item.
        {voce_offerta("B.01", "Scavo", 1, 1), voce_offerta("B.02", "Scavo", 1, 1), false},
        {voce_offerta("\u2003", "Scavo", 1, 1), voce_offerta("", "scavo", 1, 1), true},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(chiave_confronto(c.a) == chiave_confronto(c.b), c.uguali)
            << "got " << chiave_confronto(c.a) << " / " << chiave_confronto(c.b);
}

TEST(ConfrontoOfferte, RowsInFirstSeenOrderWithFirstOffersQuantityAndOwnAmounts) {
    const ConfrontoPreventivi c = confronta({
        {voce_offerta("A", "Scavo", 10, 5), voce_offerta("B", "Muro", 2, 100)},
        {voce_offerta("C", "Tetto", 1, 50), voce_offerta("a", " Scavo ", 12, 4)},
    });
    // ASSERT stops the test here, since the lines below index the rows.
    ASSERT_EQ(c.righe.size(), 3u);
    EXPECT_EQ(c.righe[0].codice, "A");
    EXPECT_EQ(c.righe[1].codice, "B");
    EXPECT_EQ(c.righe[2].codice, "C");
    // The row shows the first offer's quantity, 10, yet the second offer's amount comes from its
    // own: 12 × 4 = 48, not 40.
    EXPECT_EQ(c.righe[0].qty, 10);
    EXPECT_EQ(c.righe[0].importi, (std::vector<std::optional<double>>{50.0, 48.0}));
    EXPECT_EQ(c.righe[0].piu_bassa, std::optional<std::size_t>(1));
    EXPECT_EQ(c.righe[1].prezzi, (std::vector<std::optional<double>>{100.0, std::nullopt}));
    EXPECT_EQ(c.righe[2].prezzi, (std::vector<std::optional<double>>{std::nullopt, 50.0}));
    // A misses "Tetto" (50 at B's price), B misses "Muro" (200 at A's price).
    EXPECT_EQ(c.esiti[0].totale, 250);
    EXPECT_EQ(c.esiti[0].voci_mancanti, 1u);
    EXPECT_EQ(c.esiti[0].valore_mancante, 50);
    EXPECT_EQ(c.esiti[0].totale_riallineato, 300);
    EXPECT_EQ(c.esiti[1].totale, 98);
    EXPECT_EQ(c.esiti[1].totale_riallineato, 298);
    // The realigned totals decide: 298 against 300.
    EXPECT_EQ(c.migliore, std::optional<std::size_t>(1));
    EXPECT_TRUE(c.ci_sono_buchi);
}

TEST(ConfrontoOfferte, TiesGoToTheEarlierOfferAndZeroPriceWins) {
    const ConfrontoPreventivi c = confronta({
        {voce_offerta("A", "a", 1, 10), voce_offerta("Z", "z", 3, 7)},
        {voce_offerta("A", "a", 1, 10), voce_offerta("Z", "z", 0, 0)},
        {voce_offerta("A", "a", 1, 10), voce_offerta("Z", "z", 3, 7)},
    });
    EXPECT_EQ(c.righe[0].piu_bassa, std::optional<std::size_t>(0));
    EXPECT_EQ(c.righe[1].piu_bassa, std::optional<std::size_t>(1));
    // A price of zero is an offered price, not a gap: the amount is present and ci_sono_buchi
    // stays false.
    EXPECT_EQ(c.righe[1].importi[1], std::optional<double>(0));
    EXPECT_EQ(c.esiti[0].totale_riallineato, c.esiti[2].totale_riallineato);
    EXPECT_EQ(c.migliore, std::optional<std::size_t>(1));
    EXPECT_FALSE(c.ci_sono_buchi);

    const ConfrontoPreventivi pari =
        confronta({{voce_offerta("A", "a", 2, 5)}, {voce_offerta("A", "a", 2, 5)}});
    EXPECT_EQ(pari.righe[0].piu_bassa, std::optional<std::size_t>(0));
    EXPECT_EQ(pari.migliore, std::optional<std::size_t>(0));
}

// The gap takes the amount of the offer with the lowest unit price, not the lowest amount: for A
// that is 3 × 9 = 27, although offer 0's 2 × 10 = 20 is smaller.
TEST(ConfrontoOfferte, AnOfferWithoutRowsMissesEverythingAtTheLowestPriceAmounts) {
    const ConfrontoPreventivi c = confronta({
        {voce_offerta("A", "a", 2, 10), voce_offerta("B", "b", 1, 3)},
        {voce_offerta("A", "a", 3, 9), voce_offerta("B", "b", 1, 4)},
        {},
    });
    const EsitoOfferta& vuota = c.esiti[2];
    EXPECT_EQ(vuota.totale, 0);
    EXPECT_EQ(vuota.voci_mancanti, 2u);
    // A's lowest is offer 1 (27, its own quantity 3), B's offer 0 (3).
    EXPECT_EQ(vuota.valore_mancante, 30);
    EXPECT_EQ(vuota.totale_riallineato, 30);
    EXPECT_TRUE(c.ci_sono_buchi);
}

TEST(ConfrontoOfferte, RealignedTotalAddsTheRoundedFiguresAndRoundsAgain) {
    // Amounts of 0.005 round up each (1 × 0.005 → 0.01): the total of three is 0.03 rounded from
    // three rounded amounts, the missing value 0.01 from the other offer.
    const ConfrontoPreventivi c = confronta({
        {voce_offerta("A", "a", 1, 0.005), voce_offerta("B", "b", 1, 0.005),
         voce_offerta("C", "c", 1, 0.005)},
        {voce_offerta("A", "a", 1, 0.01), voce_offerta("B", "b", 1, 0.01)},
    });
    // Sums of cents are not exact in binary, so these checks allow a few units in the last place.
    EXPECT_DOUBLE_EQ(c.esiti[1].totale, 0.02);
    EXPECT_DOUBLE_EQ(c.esiti[1].valore_mancante, 0.01);
    EXPECT_DOUBLE_EQ(c.esiti[1].totale_riallineato, 0.03);
}

TEST(ConfrontoOfferte, GroupsOfOneOfferOnOneKeyAreAddedTogether) {
    // "Scavo a mano" and "Scavo  a mano" are two groups for the database and one key here.
    VoceOfferta uno{"", "Scavo a mano", "m3", 2, 10, 20};
    VoceOfferta due{"", "Scavo  a mano", "m3", 3, 15, 45};
    const ConfrontoPreventivi c =
        confronta({{uno, due}, {voce_offerta("", "scavo a mano", 5, 12)}});
    ASSERT_EQ(c.righe.size(), 1u);
    EXPECT_EQ(c.righe[0].descrizione, "Scavo a mano");
    EXPECT_EQ(c.righe[0].qty, 5);
    // The merged price is amount over quantity, (20 + 45) / (2 + 3) = 13, not the plain mean of 10
    // and 15, which is 12.5.
    EXPECT_EQ(c.righe[0].prezzi[0], std::optional<double>(13));
    EXPECT_EQ(c.esiti[0].totale, 65);
    // The merged 13 is what competes, so 12 wins even though one of the groups was priced at 10.
    EXPECT_EQ(c.righe[0].piu_bassa, std::optional<std::size_t>(1));
}

// Two offers meet fewer lists than offers; the call must end the process with this message on
// stderr.
TEST(ConfrontoOfferteDeath, OneItemListPerOfferIsAPrecondition) {
    EXPECT_DEATH(confronta_offerte(offerte(2), {{}}), "un elenco di voci per ogni offerta");
}

}  // namespace
