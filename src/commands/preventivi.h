// Quotes for private clients and their priced items.
//
// Owns: `PreventivoInput`, `PreventivoVoceInput`, the JSON forms of `Preventivo` and
// `PreventivoVoce`, and the commands `list_preventivi`, `create_preventivo`,
// `update_preventivo`, `delete_preventivo`, `list_preventivo_voci`, `create_preventivo_voce`,
// `update_preventivo_voce`, `delete_preventivo_voce` and `seed_preventivo_from_computo`.
// Guarantees: (1) texts and numbers are stored as received, except the place where the contract
// is signed, which is "sede", "fuori" or ""; (2) a new quote or item comes last: one more than
// the largest position of its parent, taken and used under one hold of the `Db` lock, and
// positions are never renumbered; (3) an update rewrites the whole head (or item): a key left out
// of the input takes the input's default, not the stored value; (4) a creation and its read-back,
// and a seed, are one transaction each: a failure leaves nothing behind; (5) updates and
// deletions of an id that names nothing succeed and change nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"
#include "db/records_vari.h"
#include "ipc/command.h"

// The argument `input` of `update_preventivo`: every key may be absent; a present key must have
// its type (`numero` and `data` may be null).
struct PreventivoInput {
    std::optional<std::string> numero;
    std::optional<std::string> data;
    std::string oggetto;
    std::string cliente;
    std::string premessa;
    double sconto_pct = 0.0;
    double iva = 22.0;
    std::int64_t validita_giorni = 0;  // absent means 0 days, not the column's 30
    std::string condizioni_pagamento;
    std::string note;
    std::string sede_conclusione;
    bool inizio_anticipato = false;
};

// The argument `input` of the item commands, under the same rules.
struct PreventivoVoceInput {
    std::optional<std::string> codice;
    std::string descrizione;
    std::optional<std::string> um;
    double qty = 0.0;
    double prezzo = 0.0;
};

Result<PreventivoInput> decode_preventivo_input(const Json& object);
Result<PreventivoVoceInput> decode_preventivo_voce_input(const Json& object);

// "sede" or "fuori" once Unicode white space is trimmed from both ends (exact, case-sensitive);
// "" for anything else.
std::string normalizza_sede_conclusione(std::string_view sede);

// {"id","projectId","numero","data","oggetto","cliente","premessa","scontoPct","iva",
// "validitaGiorni","condizioniPagamento","note","sedeConclusione","inizioAnticipato",
// "posizione","createdAt"}.
void append_json(std::string& out, const Preventivo& preventivo);
// {"id","preventivoId","codice","descrizione","um","qty","prezzo","posizione"}.
void append_json(std::string& out, const PreventivoVoce& voce);

// The quotes of `projectId` by position, then creation time; [] when there are none.
Result<JsonOut> cmd_list_preventivi(CommandContext& ctx);
// A new quote dated today (local calendar), addressed to the project's client, read back. An
// unknown project fails on the foreign key.
Result<JsonOut> cmd_create_preventivo(CommandContext& ctx);
// Rewrites the head of the quote `id` from `input`; answers null.
Result<JsonOut> cmd_update_preventivo(CommandContext& ctx);
// Deletes the quote `id` and, by cascade, its items; answers null.
Result<JsonOut> cmd_delete_preventivo(CommandContext& ctx);
// The items of `preventivoId` by position; [] when there are none.
Result<JsonOut> cmd_list_preventivo_voci(CommandContext& ctx);
// A new item of `preventivoId` from `input`, read back.
Result<JsonOut> cmd_create_preventivo_voce(CommandContext& ctx);
// Rewrites the five fields of the item `id`; its position stays; answers null.
Result<JsonOut> cmd_update_preventivo_voce(CommandContext& ctx);
// Deletes the item `id`; answers null.
Result<JsonOut> cmd_delete_preventivo_voce(CommandContext& ctx);
// Appends every row of the bill `computoId` (safety rows included) to `preventivoId` in the
// bill's order, with code, description, unit, quantity and unit price; answers how many.
Result<JsonOut> cmd_seed_preventivo_from_computo(CommandContext& ctx);
