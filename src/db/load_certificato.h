// The one read of a certificate by id that its commands, its penalty and its documents share.
//
// Owns: `load_certificato_record`.
// Guarantees: the read takes the caller's locked connection and locks nothing; unlike the
// loaders of db/load.h, an unknown id is the Db error "Query returned no rows", which is what
// the certificate commands answer.
#pragma once

#include <sqlite3.h>

#include <string_view>

#include "core/app_error.h"
#include "db/records_contabilita.h"

// The certificate `id`, read with the certificate column list.
Result<Certificato> load_certificato_record(sqlite3* conn, std::string_view id);
