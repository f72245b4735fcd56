// The measurement formula evaluator, as the XPWE reader uses it. Its definition lives with the
// bills of quantities; this declaration stands in until that module's header is merged here.
#pragma once

#include <optional>
#include <string_view>

// A finite number, or none when the text is not a valid number or arithmetic formula.
std::optional<double> eval_formula(std::string_view text);
