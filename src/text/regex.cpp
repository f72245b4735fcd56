#include "text/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

// Far above what any line of a price list needs (a few thousand steps), low enough that a
// pathological line gives up in well under a millisecond, so that even a text made of nothing
// else is read in seconds.
constexpr std::uint32_t kMatchLimit = 100'000;
constexpr std::uint32_t kDepthLimit = 100'000;

struct CodeDeleter {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};

}  // namespace

struct RegexHandles {
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
};

std::optional<std::string_view> RegexMatch::group(std::string_view subject, std::size_t n) const {
    if (n == 0 || n > groups.size() || !groups[n - 1]) return std::nullopt;
    const auto [from, to] = *groups[n - 1];
    return subject.substr(from, to - from);
}

std::expected<Regex, std::string> compile_regex(std::string_view pattern) {
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> cctx(
        pcre2_compile_context_create(nullptr));
    if (!cctx) return std::unexpected<std::string>("espressione regolare: memoria esaurita");
    pcre2_set_newline(cctx.get(), PCRE2_NEWLINE_LF);
    int code = 0;
    PCRE2_SIZE at = 0;
    auto handles = std::make_shared<RegexHandles>();
    handles->code.reset(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY, &code,
                      &at, cctx.get()));
    if (!handles->code) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(code, text, sizeof text);
        return std::unexpected<std::string>(
            "espressione regolare: " + std::string(reinterpret_cast<const char*>(text)) +
            " (posizione " + std::to_string(at) + ")");
    }
    // Without JIT (an engine built without it) the interpreter gives the same answers, slower.
    (void)pcre2_jit_compile(handles->code.get(), PCRE2_JIT_COMPLETE);
    handles->data.reset(pcre2_match_data_create_from_pattern(handles->code.get(), nullptr));
    handles->context.reset(pcre2_match_context_create(nullptr));
    if (!handles->data || !handles->context)
        return std::unexpected<std::string>("espressione regolare: memoria esaurita");
    pcre2_set_match_limit(handles->context.get(), kMatchLimit);
    pcre2_set_depth_limit(handles->context.get(), kDepthLimit);
    return Regex{std::move(handles)};
}

std::optional<RegexMatch> regex_search(const Regex& regex, std::string_view subject) {
    RegexHandles& h = *regex.handles;
    const int rc = pcre2_match(h.code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()),
                               subject.size(), 0, 0, h.data.get(), h.context.get());
    // No match, the match limit and every other failure alike: the text does not fit.
    if (rc <= 0) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(h.data.get());
    std::uint32_t groups = 0;
    pcre2_pattern_info(h.code.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
    RegexMatch m;
    m.start = ov[0];
    m.end = ov[1];
    m.groups.resize(groups);
    for (std::uint32_t g = 1; g <= groups; ++g) {
        if (static_cast<int>(g) >= rc || ov[2 * g] == PCRE2_UNSET) continue;
        m.groups[g - 1] = std::make_pair(static_cast<std::size_t>(ov[2 * g]),
                                         static_cast<std::size_t>(ov[2 * g + 1]));
    }
    return m;
}
