#include "app/front/shell_services.h"

Answer run_common_shell_op(App&, std::string_view op, const Json&) {
    if (op == "version") {
        std::string text;
        append_json_string(text, TARVOMELIN_VERSION);
        return {true, text};
    }
    return {false, "servizio non disponibile: " + std::string(op)};
}

std::string answer_envelope(const Answer& answer) {
    std::string out;
    if (answer.ok) {
        out.reserve(answer.body.size() + 8);
        out += "{\"ok\":";
        out += answer.body;
    } else {
        out += "{\"err\":";
        append_json_string(out, answer.body);
    }
    out += '}';
    return out;
}
