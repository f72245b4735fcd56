// A page printed in two columns of rows, read one column after the other.
//
// Owns: `PagineInColonne`, `pagine_in_colonne`.
// Guarantees: (1) a page is split only where every line of its body leaves the same gap of two
// blanks or more in the middle of the page, and lines that start with an item's code stand on
// both sides of it; (2) a split page becomes two pages of the text, its left column then its
// right one: the lines that cross the gap at its top stay whole atop the first, those that cross
// it at its foot end the second, and a header printed alike over both columns is read once; (3) a
// text with no page split gives no text back, its reader keeps the one it has.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct PagineInColonne {
    std::string testo;                // empty when no page was split
    std::vector<std::size_t> pagine;  // the pages split, from 1
};

// The text as the extractor wrote it (pages after the first on a line holding only a form
// feed), with each page printed in two columns made two pages.
PagineInColonne pagine_in_colonne(std::string_view text);
