// The quadro economico of a project: its additional sums.
//
// Owns: the JSON form of `QeSomma`.
// Guarantees: every key of a sum is written, in a fixed order, with camelCase names.
#pragma once

#include <string>

#include "db/records_progetti.h"

// Appends the sum's JSON object: id, projectId, descrizione, importo, posizione, ivaPct (null
// when absent).
void append_json(std::string& out, const QeSomma& somma);
