#include "xpwe/xml_tree.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <memory>
#include <memory_resource>

#include "formula/formula.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

// Large blocks straight from the kernel, marked for huge pages: a tree of millions of elements
// otherwise spends most of its building time taking page faults on fresh memory.
class BlocchiGrandi final : public std::pmr::memory_resource {
    void* do_allocate(std::size_t bytes, std::size_t align) override {
        if (align > 4096) throw std::bad_alloc();
        void* block =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        (void)::madvise(block, bytes, MADV_HUGEPAGE);  // a hint: without it, plain pages
        return block;
    }
    void do_deallocate(void* block, std::size_t bytes, std::size_t) override {
        ::munmap(block, bytes);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
};

}  // namespace

// The arena of one tree: blocks start at 2 MiB (one huge page) and grow geometrically.
struct MemoriaAlbero {
    BlocchiGrandi blocchi;
    std::pmr::monotonic_buffer_resource arena{std::size_t{2} << 20, &blocchi};
    // Long texts that had to be joined or decoded, kept as built rather than copied once more.
    std::vector<std::string> testi_lunghi;
};

// The memory of the one delivered item being built: a first block reused from item to item, so
// that the millions of items of a large file cost no allocation each, and what a larger item
// took beyond it, given back when the item has been handed over.
struct MemoriaConsegna {
    std::vector<std::byte> primo_blocco = std::vector<std::byte>(std::size_t{64} << 10);
    std::pmr::monotonic_buffer_resource arena{primo_blocco.data(), primo_blocco.size()};
    std::vector<std::string> testi_lunghi;

    void svuota() {
        arena.release();
        testi_lunghi.clear();
    }
};

XpweAlbero::XpweAlbero(XpweElemento r, std::unique_ptr<MemoriaAlbero> m)
    : radice(r), memoria(std::move(m)) {}
XpweAlbero::XpweAlbero(XpweAlbero&&) noexcept = default;
XpweAlbero& XpweAlbero::operator=(XpweAlbero&&) noexcept = default;
XpweAlbero::~XpweAlbero() = default;

namespace {

constexpr std::size_t kPassoProgresso = std::size_t{4} << 20;
// How much read text is given back at once, when the caller lets it go.
constexpr std::size_t kPassoRilascio = std::size_t{4} << 20;
constexpr std::size_t kTestoLungo = std::size_t{1} << 20;

// The byte length of the white-space character at `at`, or 0 when another character starts there.
std::size_t white_space_at(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return (b == ' ' || (b >= 0x09 && b <= 0x0D)) ? 1 : 0;
    const Utf8Char c = decode_utf8_at(text, at);
    return c.length != 0 && is_white_space(c.code_point) ? c.length : 0;
}

std::size_t skip_white_space(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const std::size_t n = white_space_at(text, at);
        if (n == 0) break;
        at += n;
    }
    return at;
}

// The end of the run that starts at `at` and stops before white space or any of `stops`.
std::size_t run_end(std::string_view text, std::size_t at, std::string_view stops) {
    while (at < text.size() && stops.find(text[at]) == std::string_view::npos &&
           white_space_at(text, at) == 0)
        ++at;
    return at;
}

// True when the text holds a character other than white space; most runs start with one.
bool has_non_white_space(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) return !trim_white_space(text).empty();
        if (b != ' ' && (b < 0x09 || b > 0x0D)) return true;
    }
    return false;
}

// Trimming that looks only at the ends: tag texts are mostly ASCII, and a full pass over each
// one would cost as much as the tokenizing itself.
std::string_view trim_end_white_space(std::string_view text) {
    while (!text.empty()) {
        const auto b = static_cast<unsigned char>(text.back());
        if (b >= 0x80) {
            const std::string_view trimmed = trim_white_space(text);
            if (trimmed.empty()) return {};
            return text.substr(
                0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
        }
        if (b != ' ' && (b < 0x09 || b > 0x0D)) break;
        text.remove_suffix(1);
    }
    return text;
}

std::string_view trim_start_white_space(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = white_space_at(text, 0);
        if (n == 0) break;
        text.remove_prefix(n);
    }
    return text;
}

// Characters XML 1.0 forbids: a reference to one stays as written.
bool xml_forbidden(char32_t c) {
    return (c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0xFFFE ||
           c == 0xFFFF;
}

// The character of a reference body ("#65", "#x42", "#+65"), or none.
std::optional<char32_t> character_reference(std::string_view name) {
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    int base = 10;
    std::string_view digits = name.substr(1);
    if (digits[0] == 'x' || digits[0] == 'X') {
        base = 16;
        digits.remove_prefix(1);
    }
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    if (xml_forbidden(value)) return std::nullopt;
    return static_cast<char32_t>(value);
}

// An element still open: the element, where its children start among the completed ones, and
// whether its text is gathered in the buffer of its depth (more than one run, or a decoded one).
// In a selective reading, also whether it is kept at all, its place in the schema (none: every
// element below it is kept), which single-child places it has already filled, and whether it
// belongs to an item being delivered.
struct Aperto {
    XpweElemento elemento;
    std::size_t primo_figlio = 0;
    bool testo_nel_buffer = false;
    bool tenuto = true;
    const NodoXml* nodo = nullptr;
    std::uint64_t primi_visti = 0;
    // 0 outside any item delivered, 1 within one, 2 within an item delivered inside another.
    int in_consegna = 0;
};

// A schema node without children: an element kept for its name and text only.
constexpr NodoXml kSoloTesto{};

struct Tokenizer {
    Tokenizer(std::string_view t, const ProgressoLettura& p, MemoriaAlbero& m, std::size_t max)
        : text(t),
          progresso(p),
          memoria(m.arena),
          max_elementi(max),
          testi_lunghi(m.testi_lunghi) {}

    std::string_view text;
    const ProgressoLettura& progresso;
    std::pmr::monotonic_buffer_resource& memoria;
    std::size_t max_elementi = kMaxElementiEAttributi;
    std::vector<Aperto> stack;
    // The children of the open elements, completed but not yet handed to their parent: at an
    // element's end they are copied, as one block, into the arena.
    std::vector<XpweElemento> completati;
    // One text buffer per depth, kept between elements so that their capacity is reused.
    std::vector<std::string> buffers;
    std::vector<std::pair<std::string_view, std::string_view>> attributi;
    std::optional<XpweElemento> root;
    std::size_t contati = 0;
    std::vector<std::string>& testi_lunghi;
    // A first reading that only counts: the refusals come before any element is kept.
    bool solo_conta = false;
    // A selective reading: its schema, where its items go, and the memory of the item in hand.
    const NodoXml* schema = nullptr;
    const ConsegnaXml* consegna = nullptr;
    MemoriaConsegna* memoria_consegna = nullptr;
    // The memory of an item delivered inside the item in hand (a bill row's measurement lines):
    // freed with each, while the item around it keeps its own.
    MemoriaConsegna* memoria_interna = nullptr;
    // A text the caller lets go as it is read: the pages before the last item delivered are
    // given back to the system, so nothing that lasts may point there. The tree's skeleton
    // keeps copies of its names, attributes and texts, and the open elements that are not kept
    // have their names in `nomi_aperti` (one per depth).
    char* rilasciabile = nullptr;
    std::size_t rilasciato = 0;
    std::size_t fine_tag = 0;
    std::vector<std::string> nomi_aperti;

    bool copia_scheletro(const Aperto& a) const {
        return rilasciabile != nullptr && a.tenuto && a.in_consegna == 0;
    }

    // Gives back the whole pages of the text read up to `fino_a`, a few megabytes at a time.
    void rilascia(std::size_t fino_a) {
        if (rilasciabile == nullptr) return;
        const std::size_t pagina = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const auto inizio = reinterpret_cast<std::uintptr_t>(rilasciabile);
        const std::uintptr_t da = (inizio + rilasciato + pagina - 1) / pagina * pagina;
        const std::uintptr_t a = (inizio + fino_a) / pagina * pagina;
        if (a < da + kPassoRilascio) return;
        (void)::madvise(reinterpret_cast<void*>(da), a - da, MADV_DONTNEED);
        rilasciato = a - inizio;
    }

    std::pmr::memory_resource& arena_di(int in_consegna) {
        if (in_consegna == 0) return memoria;
        return in_consegna == 1 ? memoria_consegna->arena : memoria_interna->arena;
    }

    template <typename T>
    std::span<const T> in_arena(std::span<const T> items, int in_consegna) {
        if (items.empty()) return {};
        T* block =
            static_cast<T*>(arena_di(in_consegna).allocate(items.size() * sizeof(T), alignof(T)));
        std::uninitialized_copy(items.begin(), items.end(), block);
        return {block, items.size()};
    }

    std::string_view in_arena(std::string_view chars, int in_consegna) {
        if (chars.empty()) return {};
        char* block = static_cast<char*>(arena_di(in_consegna).allocate(chars.size(), 1));
        std::copy(chars.begin(), chars.end(), block);
        return {block, chars.size()};
    }

    // Whether an element named `nome`, opened inside `parent` (none at the top level), is
    // kept, and as what.
    Aperto scelta(std::string_view nome, Aperto* parent) {
        Aperto out;
        if (parent == nullptr) {
            if (schema != nullptr) {
                out.nodo = nome_uguale(nome, schema->nome) ? schema : &kSoloTesto;
                if (consegna->radice) consegna->radice();
            }
            return out;
        }
        out.in_consegna = parent->in_consegna;
        if (!parent->tenuto) {
            out.tenuto = false;
            return out;
        }
        if (parent->nodo == nullptr) return out;
        const std::span<const NodoXml> figli = parent->nodo->figli;
        for (std::size_t i = 0; i < figli.size(); ++i) {
            if (!nome_uguale(nome, figli[i].nome)) continue;
            const std::uint64_t bit = std::uint64_t{1} << (i % 64);
            if (!figli[i].tutti && (parent->primi_visti & bit) != 0) break;
            parent->primi_visti |= bit;
            out.nodo = &figli[i];
            if (figli[i].consegna) out.in_consegna = std::min(out.in_consegna + 1, 2);
            return out;
        }
        out.tenuto = false;
        return out;
    }

    // Hands a complete item over and forgets it. One delivered inside another forgets only its
    // own memory: the item around it still holds views of the text and of its memory.
    void consegna_elemento(const NodoXml& nodo, const XpweElemento& elemento, int in_consegna) {
        if (consegna->elemento) consegna->elemento(nodo, elemento);
        if (in_consegna > 1) {
            memoria_interna->svuota();
            return;
        }
        memoria_consegna->svuota();
        rilascia(fine_tag);
    }

    // Adds a text run or CDATA section to the open top element. The first plain piece stays a
    // view of the text; a second piece, or one to decode, moves the text into the depth's buffer.
    void add_text(std::string_view piece, bool decode) {
        if (solo_conta) return;
        Aperto& top = stack.back();
        if (!top.tenuto) return;
        if (!top.testo_nel_buffer && top.elemento.testo.empty() && !decode &&
            !copia_scheletro(top)) {
            top.elemento.testo = piece;
            return;
        }
        std::string& buffer = buffers[stack.size() - 1];
        if (!top.testo_nel_buffer) {
            buffer.assign(top.elemento.testo);
            top.testo_nel_buffer = true;
        }
        if (decode) {
            decode_xml_entities_into(buffer, piece);
        } else {
            buffer.append(piece);
        }
    }

    // The joined or decoded text of the top element, made lasting: a short one copied into the
    // arena (the depth's buffer keeps its capacity for the next element), a long one moved
    // whole, so that a text of hundreds of megabytes is never held twice.
    std::string_view keep_buffer(int in_consegna) {
        std::string& buffer = buffers[stack.size() - 1];
        if (buffer.size() < kTestoLungo) return in_arena(buffer, in_consegna);
        std::vector<std::string>& lunghi = in_consegna == 0   ? testi_lunghi
                                           : in_consegna == 1 ? memoria_consegna->testi_lunghi
                                                              : memoria_interna->testi_lunghi;
        lunghi.push_back(std::move(buffer));
        buffer = std::string();
        return lunghi.back();
    }

    // Closes the top element: it takes its children and joins its parent's, or becomes the root.
    void close_top() {
        Aperto& top = stack.back();
        if (solo_conta || !top.tenuto) {
            stack.pop_back();
            return;
        }
        if (top.testo_nel_buffer) top.elemento.testo = keep_buffer(top.in_consegna);
        const std::size_t first = top.primo_figlio;
        if (completati.size() > first) {
            top.elemento.figli =
                in_arena(std::span<const XpweElemento>(completati).subspan(first), top.in_consegna);
            completati.resize(first);
        }
        if (stack.size() == 1) {
            root = top.elemento;
        } else if (top.nodo != nullptr && top.nodo->consegna) {
            consegna_elemento(*top.nodo, top.elemento, top.in_consegna);
        } else {
            completati.push_back(top.elemento);
        }
        stack.pop_back();
    }

    Status count(std::size_t n) {
        contati += n;
        if (contati > max_elementi)
            return fail(
                AppError::other("XPWE: il file contiene più di 8.000.000 elementi e attributi"));
        return {};
    }

    void closing_tag(std::string_view tag) {
        const std::string_view name = trim_start_white_space(trim_end_white_space(tag.substr(1)));
        std::size_t found = stack.size();
        for (std::size_t i = stack.size(); i-- > 0;) {
            if (nome_uguale(stack[i].elemento.nome, name)) {
                found = i;
                break;
            }
        }
        if (found == stack.size()) return;
        while (stack.size() > found) close_top();
    }

    Status opening_tag(std::string_view tag) {
        tag = trim_end_white_space(tag);
        const bool self_closing = tag.ends_with('/');
        while (tag.ends_with('/')) tag.remove_suffix(1);
        tag = trim_start_white_space(tag);
        std::size_t at = 0;
        while (at < tag.size() && white_space_at(tag, at) == 0) ++at;
        if (at == 0) return {};
        if (stack.size() >= kMaxAnnidamento)
            return fail(AppError::other("XPWE: struttura XML troppo annidata"));
        TRY(count(1));
        XpweElemento element;
        element.nome = tag.substr(0, at);
        Aperto aperto;
        if (!solo_conta) aperto = scelta(element.nome, stack.empty() ? nullptr : &stack.back());
        // An element not kept is still read whole: its attributes count against the limit.
        const bool salta = solo_conta || !aperto.tenuto;
        const bool copia = !solo_conta && copia_scheletro(aperto);
        if (copia) {
            element.nome = in_arena(element.nome, false);
        } else if (!solo_conta && rilasciabile != nullptr && !aperto.tenuto && !self_closing) {
            std::string& nome = nomi_aperti[stack.size()];
            nome.assign(element.nome);
            element.nome = nome;
        }
        attributi.clear();
        while (true) {
            at = skip_white_space(tag, at);
            const std::size_t name_end = run_end(tag, at, "=");
            if (name_end == at) break;
            const std::string_view name = tag.substr(at, name_end - at);
            at = skip_white_space(tag, name_end);
            std::string_view value;
            if (at < tag.size() && tag[at] == '=') {
                at = skip_white_space(tag, at + 1);
                if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
                    const std::size_t close = tag.find(tag[at], at + 1);
                    const std::size_t end = close == std::string_view::npos ? tag.size() : close;
                    value = tag.substr(at + 1, end - at - 1);
                    at = close == std::string_view::npos ? tag.size() : close + 1;
                } else {
                    const std::size_t end = run_end(tag, at, "");
                    value = tag.substr(at, end - at);
                    at = end;
                }
            }
            TRY(count(1));
            if (salta) continue;
            if (value.find('&') != std::string_view::npos) {
                value = in_arena(decode_xml_entities(value), aperto.in_consegna);
            } else if (copia) {
                value = in_arena(value, 0);
            }
            attributi.emplace_back(copia ? in_arena(name, 0) : name, value);
        }
        if (salta) {
            if (!self_closing) {
                aperto.elemento = element;
                aperto.tenuto = false;
                stack.push_back(aperto);
            }
            return {};
        }
        element.attributi =
            in_arena(std::span<const std::pair<std::string_view, std::string_view>>(attributi),
                     aperto.in_consegna);
        if (!self_closing) {
            aperto.elemento = element;
            aperto.primo_figlio = completati.size();
            stack.push_back(aperto);
        } else if (stack.empty()) {
            root = element;
        } else if (aperto.nodo != nullptr && aperto.nodo->consegna) {
            consegna_elemento(*aperto.nodo, element, aperto.in_consegna);
        } else {
            completati.push_back(element);
        }
        return {};
    }

    // Skips to just after `terminator`, searched from `from`; to the end without one.
    std::size_t after(std::string_view terminator, std::size_t from) const {
        const std::size_t found = text.find(terminator, from);
        return found == std::string_view::npos ? text.size() : found + terminator.size();
    }

    Status run() {
        const std::size_t total = text.size();
        std::size_t next_report = kPassoProgresso;
        if (progresso) progresso(0, total);
        std::size_t pos = 0;
        while (pos < total) {
            if (progresso && pos >= next_report) {
                progresso(pos, total);
                next_report = pos + kPassoProgresso;
            }
            if (text[pos] != '<') {
                std::size_t end = text.find('<', pos);
                if (end == std::string_view::npos) end = total;
                const std::string_view run = text.substr(pos, end - pos);
                if (!stack.empty() && stack.back().tenuto && has_non_white_space(run))
                    add_text(run, run.find('&') != std::string_view::npos);
                pos = end;
                continue;
            }
            const std::string_view rest = text.substr(pos);
            if (rest.starts_with("<!--")) {
                pos = after("-->", pos + 4);
            } else if (rest.starts_with("<![CDATA[")) {
                const std::size_t start = pos + 9;
                std::size_t end = text.find("]]>", start);
                if (end == std::string_view::npos) end = total;
                if (!stack.empty() && end > start) add_text(text.substr(start, end - start), false);
                pos = end == total ? total : end + 3;
            } else if (rest.starts_with("<?")) {
                pos = after("?>", pos + 2);
            } else if (rest.starts_with("<!")) {
                pos = after(">", pos + 2);
            } else {
                std::size_t at = pos + 1;
                while (at < total && text[at] != '>') {
                    if (text[at] == '"' || text[at] == '\'') {
                        const std::size_t close = text.find(text[at], at + 1);
                        if (close == std::string_view::npos) {
                            at = total;
                            break;
                        }
                        at = close;
                    }
                    ++at;
                }
                if (at >= total) return fail(AppError::other("XPWE: tag XML non chiuso"));
                const std::string_view tag = text.substr(pos + 1, at - pos - 1);
                pos = at + 1;
                fine_tag = pos;
                if (tag.starts_with('/')) {
                    closing_tag(tag);
                } else {
                    TRY(opening_tag(tag));
                }
            }
        }
        fine_tag = total;
        while (!stack.empty()) close_top();
        if (progresso) progresso(total, total);
        if (!root && !solo_conta)
            return fail(AppError::other("XPWE: file XML vuoto o illeggibile"));
        return {};
    }
};

}  // namespace

namespace {

Result<XpweAlbero> leggi_albero(std::string_view text, const ProgressoLettura& progresso,
                                std::size_t max_elementi, const NodoXml* schema,
                                const ConsegnaXml* consegna, std::string* da_rilasciare) {
    auto memoria = std::make_unique<MemoriaAlbero>();
    // A text that could hold more elements and attributes than allowed (each takes at least two
    // bytes) is first read only to count them: a file of millions of empty elements is refused
    // before its tree takes any memory, at the cost of a second, allocation-free pass.
    if (text.size() / 2 > max_elementi) {
        const ProgressoLettura nessuno;
        Tokenizer conta{text, nessuno, *memoria, max_elementi};
        conta.solo_conta = true;
        conta.stack.reserve(kMaxAnnidamento);
        TRY(conta.run());
    }
    MemoriaConsegna memoria_consegna, memoria_interna;
    Tokenizer tokenizer{text, progresso, *memoria, max_elementi};
    tokenizer.schema = schema;
    tokenizer.consegna = consegna;
    tokenizer.memoria_consegna = &memoria_consegna;
    tokenizer.memoria_interna = &memoria_interna;
    if (da_rilasciare != nullptr && da_rilasciare->data() == text.data()) {
        tokenizer.rilasciabile = da_rilasciare->data();
        tokenizer.nomi_aperti.resize(kMaxAnnidamento);
    }
    tokenizer.stack.reserve(kMaxAnnidamento);
    tokenizer.buffers.resize(kMaxAnnidamento);
    TRY(tokenizer.run());
    return XpweAlbero{*tokenizer.root, std::move(memoria)};
}

}  // namespace

Result<XpweAlbero> parse_xml_tree(std::string_view text, const ProgressoLettura& progresso,
                                  std::size_t max_elementi) {
    return leggi_albero(text, progresso, max_elementi, nullptr, nullptr, nullptr);
}

Result<XpweAlbero> parse_xml_selettivo(std::string_view text, const NodoXml& schema,
                                       const ConsegnaXml& consegna,
                                       const ProgressoLettura& progresso, std::size_t max_elementi,
                                       std::string* da_rilasciare) {
    return leggi_albero(text, progresso, max_elementi, &schema, &consegna, da_rilasciare);
}

std::string decode_xml_entities(std::string_view text) {
    std::string out;
    decode_xml_entities_into(out, text);
    return out;
}

void decode_xml_entities_into(std::string& out, std::string_view text) {
    std::size_t amp = text.find('&');
    if (amp == std::string_view::npos) {
        out.append(text);
        return;
    }
    // Decoding never lengthens a text: the room it needs is known before it starts.
    out.reserve(out.size() + text.size());
    std::size_t pos = 0;
    while (amp != std::string_view::npos) {
        out.append(text.substr(pos, amp - pos));
        pos = amp + 1;
        // The name has at most 10 characters; a non-ASCII one is no known name, so searching
        // 11 bytes decides exactly as searching 11 characters would.
        const std::size_t semi = text.substr(pos, 11).find(';');
        if (semi != std::string_view::npos) {
            const std::string_view name = text.substr(pos, semi);
            std::optional<char32_t> c;
            if (name == "lt") {
                c = U'<';
            } else if (name == "gt") {
                c = U'>';
            } else if (name == "amp") {
                c = U'&';
            } else if (name == "quot") {
                c = U'"';
            } else if (name == "apos") {
                c = U'\'';
            } else if (name == "nbsp") {
                c = U' ';
            } else {
                c = character_reference(name);
            }
            if (c) {
                append_utf8(out, *c);
                pos += semi + 1;
                amp = text.find('&', pos);
                continue;
            }
        }
        out += '&';
        amp = text.find('&', pos);
    }
    out.append(text.substr(pos));
}

bool nome_uguale(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

const XpweElemento* find_child(std::span<const XpweElemento> elements, std::string_view name) {
    for (const XpweElemento& e : elements)
        if (nome_uguale(e.nome, name)) return &e;
    return nullptr;
}

const XpweElemento* find_path(const XpweElemento& element, std::string_view path) {
    const XpweElemento* at = &element;
    while (at != nullptr) {
        const std::size_t slash = path.find('/');
        at = find_child(at->figli, path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return at;
}

std::vector<const XpweElemento*> children_named(const XpweElemento* element,
                                                std::string_view name) {
    std::vector<const XpweElemento*> out;
    if (element == nullptr) return out;
    for (const XpweElemento& e : element->figli)
        if (nome_uguale(e.nome, name)) out.push_back(&e);
    return out;
}

std::optional<std::string_view> child_view(const XpweElemento& element, std::string_view name) {
    const XpweElemento* child = find_child(element.figli, name);
    if (child == nullptr) return std::nullopt;
    const std::string_view trimmed = trim_white_space(child->testo);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::optional<std::string> child_text(const XpweElemento& element, std::string_view name) {
    const std::optional<std::string_view> text = child_view(element, name);
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::optional<double> child_number(const XpweElemento& element, std::string_view name) {
    const std::optional<std::string_view> text = child_view(element, name);
    if (!text) return std::nullopt;
    return eval_formula(*text);
}

std::optional<std::string> attribute_id(const XpweElemento& element) {
    for (const auto& [name, value] : element.attributi)
        if (nome_uguale(name, "ID")) return std::string(value);
    return std::nullopt;
}

std::string truncate_chars(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size(); ++count) {
        if (count == n) return std::string(text.substr(0, at));
        const std::size_t length = decode_utf8_at(text, at).length;
        at += length == 0 ? 1 : length;
    }
    return std::string(text);
}
