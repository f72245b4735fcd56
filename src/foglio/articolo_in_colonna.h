// The article's text left in a column the reading does not take.
//
// A list of one item a row may give each level its own column (section, chapter, article, the
// item's own text): read from the item's column alone, the items of one article keep their own
// short texts ("DN 1000", "DN 1200") and lose the article's, whatever case they open with.
//
// Owns: `ArticoloInColonna`.
// Guarantees: (1) rows are taken one at a time, and only a few counts and the last text of each
// column are kept, whatever the size of the list; (2) a column the mapping reads no field from
// gives the article's text when, over the rows with an item's code, it holds a text of at least
// `kParoleArticoloInColonna` words on three rows in four or more, that text is the same for the
// items of one article (nine times in ten or more, over at least two items of one article) and
// changes with the article at least every other time; (3) the items it then counts are those
// whose description does not hold that text, with their first `kEsempiSegnale` codes: of the
// columns that qualify, the one leaving most items without it; (4) a column read as any field,
// a column of figures and a column of notes on a few articles never qualify.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foglio/foglio.h"
#include "foglio/righe_prezzario.h"

// An article's text is a sentence, never a word or two.
inline constexpr std::size_t kParoleArticoloInColonna = 4;

class ArticoloInColonna {
  public:
    explicit ArticoloInColonna(const ColumnMapping& m);
    // A row of the list past its header: its cells (the mapped ones may have been taken from
    // it) and its fields as read.
    void riga(const RigaFoglio& row, const RigaLetta& letta);
    // The items left without the article's text such a column gives, and the first of them.
    std::size_t voci() const;
    std::vector<std::string> esempi() const;

  private:
    struct Colonna {
        std::string testo;                    // its text on the row before
        std::size_t parole = 0;               // that text's words
        std::size_t lunghe = 0;               // rows whose text has enough words
        std::size_t uguali = 0, diversi = 0;  // rows after one of the same article: alike, not
        std::size_t cambi = 0, passaggi = 0;  // rows of a new article: a new text, and all
        std::size_t mancanti = 0;             // rows whose description lacks the text
        std::vector<std::string> esempi;
    };
    const Colonna* migliore() const;

    std::vector<bool> lette_;  // by column: whether the mapping reads a field from it
    std::vector<Colonna> colonne_;
    std::string articolo_;   // the article of the row before
    std::size_t righe_ = 0;  // rows with an item's code
};
