// The titles of the works-direction act kinds.
#include "conti/tipo_atto.h"

#include <gtest/gtest.h>

namespace {

// The lookup does not fold case or trim: a capital letter or a closing blank is enough to miss the
// table, and "ordine_servizio " comes back with its blank. An empty kind gives an empty title.
TEST(TitoloTipoAtto, KnownKindsTakeTheirTitleOthersTheirOwnText) {
    struct Caso {
        const char* tipo;
        const char* titolo;
    };
    const Caso casi[] = {
        {"ordine_servizio", "Ordine di servizio"},
        {"consegna_mezzi", "Consegna o riconsegna di mezzi d'opera, aree o cave"},
        {"dichiarazione_collaudo",
         "Dichiarazione sull'esito delle prescrizioni dell'organo di collaudo"},
        {"giornale", "Giornale dei lavori"},
        // Outside the table: the kind's own text, compared exactly.
        {"atto_sottomissione", "atto_sottomissione"},
        {"relazione_risoluzione", "relazione_risoluzione"},
        {"rup_nomina", "rup_nomina"},
        {"Ordine_servizio", "Ordine_servizio"},
        {"ordine_servizio ", "ordine_servizio "},
        {"", ""},
    };
    // The kind is added to the message because a failure would otherwise not name its row.
    for (const Caso& c : casi) EXPECT_EQ(titolo_tipo_atto(c.tipo), c.titolo) << c.tipo;
}

}  // namespace
