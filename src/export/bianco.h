// The blank of the outline and statement documents: where the program has no value to write,
// 44 underscores for the signer to fill in by hand.
#pragma once

#include <string_view>

inline constexpr std::string_view BIANCO_TRACCIA = "____________________________________________";
