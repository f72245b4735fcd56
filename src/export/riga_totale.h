// One totals line printed under a table of a document, the same for the PDF and DOCX writers.
#pragma once

#include <string>

struct RigaTotale {
    std::string etichetta;  // the label
    std::string valore;     // the value, already formatted
    bool grassetto = false;
};
