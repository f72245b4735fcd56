// The sample project: one complete, realistic project written in one go, so that a new user
// can try every part of the program.
//
// Owns: the command `create_demo_data` and the sample's content.
// Guarantees: (1) every call writes a new, independent sample with new identifiers (the rows
// copied into the variant bill get 32 hexadecimal digits, the rest version-4 UUIDs); dates are
// days before the day of creation, as the database computes them; (2) the whole sample is one
// transaction under one hold of the `Db` lock: a failure leaves nothing of it in the database;
// (3) the sample's technical sheet is stored once, named by its content, so every sample shares
// one file; its attachment row is written only when that file is in the attachments folder, and
// a folder or file that cannot be written is no failure.
#pragma once

#include <string_view>

#include "db/records_progetti.h"
#include "ipc/command.h"

struct App;

// The text of the sample's attached technical sheet (239 bytes of UTF-8).
std::string_view demo_scheda_tecnica();

// Writes the sample project and answers it read back.
Result<Project> create_demo_data(App& app);

// No arguments; answers the new `Project`.
Result<JsonOut> cmd_create_demo_data(CommandContext& ctx);
