// Random identifiers of the archive's rows.
//
// Guarantees: `new_uuid_v4` gives a version-4 UUID as 36 characters of hyphenated lower-case
// text ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", y one of 8, 9, a, b) from 122 random bits of
// the system's cryptographic generator. Identifiers are made by the code, never by SQLite.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace db {

std::string new_uuid_v4();

// `count` identifiers of the same form, drawn from the generator in one call: a list of tens of
// thousands of items would otherwise pay one call to the generator per item.
std::vector<std::string> new_uuids_v4(std::size_t count);

}  // namespace db
