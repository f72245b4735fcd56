// Hostile input, measured: decoding a request of many keys, stopping the browser front with
// idle keep-alive clients, the memory an import of a large backup of junk rows takes, and the
// memory of price-list and analyses imports of files that would grow to gigabytes once read.
#include <benchmark/benchmark.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "ipc/dispatch.h"
#include "app/front/http_front.h"
#include "app/setup.h"
#include "backup/project_backup.h"
#include "bench_support.h"
#include "db/db.h"
#include "foglio/pacchetto_prezzario.h"
#include "ipc/app.h"
#include "obiettivi.h"
#include "xpwe_generato.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/tarvomelin-bench-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Arguments of 50,000 distinct keys: the duplicate-key check must stay linear.
void BM_DecodeArgsOf50000Keys(benchmark::State& state) {
    std::string text = "{";
    for (int i = 0; i < 50000; ++i) {
        if (i) text += ',';
        text += "\"chiave" + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += '}';
    for (auto _ : state) {
        auto args = parse_command_args("eco", text);
        if (!args) state.SkipWithError(args.error().c_str());
        benchmark::DoNotOptimize(args);
    }
}
BENCHMARK(BM_DecodeArgsOf50000Keys)->Unit(benchmark::kMillisecond);

int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a termination request does with the browser front (main waits for SIGTERM, then stops
// the front): the time to stop with 20 clients idle on keep-alive connections and 5 on event
// streams. Must stay well under a second.
void BM_StopWithIdleKeepAliveClients(benchmark::State& state) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    for (auto _ : state) {
        App app;
        auto front = start_http_front(app, {0, token, false, {}, 0});
        if (!front) {
            state.SkipWithError(format_app_error(front.error()).c_str());
            break;
        }
        const int port = http_front_port(**front);
        const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
        std::vector<int> clients;
        for (int i = 0; i < 25; ++i) {
            int fd = connect_to(port);
            const std::string request =
                i < 20 ? "GET /manca HTTP/1.1\r\n" + host + "\r\n"
                       : "GET /events?token=" + token + " HTTP/1.1\r\n" + host + "\r\n";
            (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char buf[1024];
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) == 1) (void)!::recv(fd, buf, sizeof buf, 0);
            clients.push_back(fd);
        }
        const auto start = std::chrono::steady_clock::now();
        front->reset();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        for (int fd : clients) ::close(fd);
    }
}
BENCHMARK(BM_StopWithIdleKeepAliveClients)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

using bench::status_kib;

// A backup of about 20 MB: one project, one bill and bill rows full of junk (long texts,
// members that name no column), as a hostile or damaged file might be.
std::string junk_backup() {
    std::string rows;
    std::string junk(60, 'x');
    int i = 0;
    while (rows.size() < bench::taglia<std::size_t>(20, 1) * 1024 * 1024) {
        if (i) rows += ',';
        rows += R"({"id":"riga-)" + std::to_string(i) + R"(","computo_id":"C","descrizione":")" +
                junk + std::to_string(i) + R"(","codice":")" + std::to_string(i * 7) +
                R"(","qty":1.5,"zz_ignota":")" + junk + R"(","zz_altra":[1,2,3]})";
        ++i;
    }
    return R"({"format":"tarvomelin-project-backup","project_id":"P","tables":{)"
           R"("computi":[{"id":"C","project_id":"P","titolo":"Lavori"}],)"
           R"("projects":[{"id":"P","name":"Grande","created_at":"t","updated_at":"t"}],)"
           R"("righe_computo":[)" +
           rows + R"(]},"version":1})";
}

// Importing the 20 MB junk backup: the extra memory over the file's own text (counter
// "peak_extra_MiB", from the peak resident size) must stay under 200 MB.
void BM_ImportTwentyMegabytesOfJunkRows(benchmark::State& state) {
    TempDir dir;
    App app;
    app.paths.data_dir = dir.path / "data";
    app.paths.documents_dir = dir.path / "docs";
    app.paths.resource_dir = dir.path / "res";
    if (auto done = setup_app(app); !done) {
        state.SkipWithError(format_app_error(done.error()).c_str());
        return;
    }
    const std::string content = junk_backup();
    double extra_mib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident size
        const long base = status_kib("VmRSS:");
        state.ResumeTiming();
        DbLock lock(*app.db);
        auto imported = restore_project_backup(lock, content, dir.path / "img", dir.path / "all");
        if (!imported) state.SkipWithError(format_app_error(imported.error()).c_str());
        state.PauseTiming();
        extra_mib = std::max(extra_mib, static_cast<double>(status_kib("VmHWM:") - base) / 1024);
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = static_cast<double>(content.size()) / (1024 * 1024);
    state.counters["peak_extra_MiB"] = extra_mib;
}
BENCHMARK(BM_ImportTwentyMegabytesOfJunkRows)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- Sheets whose texts are stored once and shown in many cells ----

using Parti = std::vector<std::pair<std::string, std::string>>;  // name, content

void scrivi_zip(const fs::path& path, const Parti& parts) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) throw std::runtime_error("zip_open failed");
    for (const auto& [name, content] : parts)
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, content.data(), content.size(), 0),
                     ZIP_FL_ENC_UTF_8);
    if (zip_close(zip) != 0) throw std::runtime_error("zip_close failed");
}

const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string relazioni(const std::string& body) {
    return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
           "package/2006/relationships\">" +
           body + "</Relationships>";
}

// The package, workbook and relationship parts of a one-sheet workbook whose parts are
// `workbook` and `sheet`, with shared strings in `sst`.
Parti parti_cartella(const std::string& workbook_part, const std::string& workbook,
                     const std::string& sheet_part, const std::string& sst_part) {
    const std::string dir = workbook_part.substr(0, workbook_part.rfind('/') + 1);
    const std::string rels_name =
        dir + "_rels/" + workbook_part.substr(workbook_part.rfind('/') + 1) + ".rels";
    return {
        {"_rels/.rels", relazioni("<Relationship Id=\"rId1\" Type=\"" + kRel +
                                  "/officeDocument\" Target=\"" + workbook_part + "\"/>")},
        {workbook_part, workbook},
        {rels_name,
         relazioni("<Relationship Id=\"rId1\" Type=\"" + kRel + "/worksheet\" Target=\"" +
                   sheet_part.substr(dir.size()) + "\"/><Relationship Id=\"rId9\" Type=\"" + kRel +
                   "/sharedStrings\" Target=\"" + sst_part.substr(dir.size()) + "\"/>")}};
}

// An XLSX whose one shared string `text` fills `rows` × `cols` cells.
void scrivi_xlsx(const fs::path& path, const std::string& text, int rows, int cols) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    Parti parts = parti_cartella(
        "xl/workbook.xml",
        "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + kRel +
            "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
        "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml");
    std::string cells = "<worksheet xmlns=\"" + ns + "\"><sheetData>";
    for (int r = 1; r <= rows; ++r) {
        cells += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < cols; ++c) cells += "<c t=\"s\"><v>0</v></c>";
        cells += "</row>";
    }
    parts.emplace_back("xl/worksheets/sheet1.xml", cells + "</sheetData></worksheet>");
    parts.emplace_back("xl/sharedStrings.xml",
                       "<sst xmlns=\"" + ns + "\"><si><t>" + text + "</t></si></sst>");
    scrivi_zip(path, parts);
}

std::string varint(std::uint32_t v) {
    std::string out;
    do {
        out += static_cast<char>((v & 0x7F) | (v > 0x7F ? 0x80 : 0));
        v >>= 7;
    } while (v != 0);
    return out;
}

std::string u32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

std::string record(std::uint32_t type, const std::string& data = "") {
    return varint(type) + varint(static_cast<std::uint32_t>(data.size())) + data;
}

// A UTF-16 text of the binary workbook: its count, then its characters (ASCII here).
std::string largo(const std::string& text) {
    std::string out = u32(static_cast<std::uint32_t>(text.size()));
    for (char c : text) out += {c, '\0'};
    return out;
}

// An XLSB whose one shared string `text` fills `rows` × `cols` cells.
void scrivi_xlsb(const fs::path& path, const std::string& text, int rows, int cols) {
    Parti parts = parti_cartella("xl/workbook.bin",
                                 record(131) + record(143) +
                                     record(156, u32(0) + u32(1) + largo("rId1") + largo("S")) +
                                     record(144) + record(132),
                                 "xl/worksheets/sheet1.bin", "xl/sharedStrings.bin");
    std::string cells = record(129) + record(145);
    for (int r = 0; r < rows; ++r) {
        cells += record(0, u32(static_cast<std::uint32_t>(r)) + std::string(8, '\0'));
        for (int c = 0; c < cols; ++c)
            cells += record(7, u32(static_cast<std::uint32_t>(c)) + u32(0) + u32(0));
    }
    parts.emplace_back("xl/worksheets/sheet1.bin", cells + record(146) + record(130));
    parts.emplace_back("xl/sharedStrings.bin", record(159, u32(1) + u32(1)) +
                                                   record(19, std::string(1, '\0') + largo(text)) +
                                                   record(160));
    scrivi_zip(path, parts);
}

std::string u16(std::uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

std::string biff(std::uint16_t type, const std::string& data) {
    return u16(type) + u16(static_cast<std::uint16_t>(data.size())) + data;
}

// An XLS whose one shared string `text` (at most 8,000 bytes, one record) fills `rows` × `cols`
// cells.
void scrivi_xls(const fs::path& path, const std::string& text, int rows, int cols) {
    const auto bof = [](std::uint16_t kind) {
        return biff(0x0809, u16(0x0600) + u16(kind) + std::string(12, '\0'));
    };
    const std::string sst =
        biff(0x00FC, u32(static_cast<std::uint32_t>(rows * cols)) + u32(1) +
                         u16(static_cast<std::uint16_t>(text.size())) + '\0' + text);
    const auto globals = [&](std::uint32_t offset) {
        return bof(0x0005) + biff(0x0085, u32(offset) + '\0' + '\0' + '\x01' + '\0' + "S") + sst +
               biff(0x000A, "");
    };
    std::string stream = globals(static_cast<std::uint32_t>(globals(0).size())) + bof(0x0010);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            stream += biff(0x00FD, u16(static_cast<std::uint16_t>(r)) +
                                       u16(static_cast<std::uint16_t>(c)) + u16(0) + u32(0));
    stream += biff(0x000A, "");
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), nullptr);
    if (sink == nullptr) throw std::runtime_error("gsf_output_stdio_new failed");
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
    gsf_output_close(child);
    g_object_unref(child);
    // Closing the container closes its sink too.
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(sink);
}

// An ODS whose one cell of `text` is repeated over `cols` columns, its row `rows` times.
void scrivi_ods(const fs::path& path, const std::string& text, int cols, int rows) {
    scrivi_zip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                      {"content.xml",
                       "<?xml version=\"1.0\"?><office:document-content "
                       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                       "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                       "<office:spreadsheet><table:table table:name=\"S\"><table:table-row "
                       "table:number-rows-repeated=\"" +
                           std::to_string(rows) +
                           "\"><table:table-cell office:value-type=\"string\" "
                           "table:number-columns-repeated=\"" +
                           std::to_string(cols) + "\"><text:p>" + text +
                           "</text:p></table:table-cell></table:table-row></table:table>"
                           "</office:spreadsheet></office:body></office:document-content>"}});
}

// One command of a price-list import and the text its answer must hold.
struct Passo {
    const char* command;
    std::string answer;
    const char* args = "{}";  // what the command takes besides the path
};

// The bound of reading an outside file: 64 MiB plus twice the file.
constexpr double kLimiteDelFile = -1;
// The bound of reading a workbook: 64 MiB plus twice the parts it inflates (its sheet and shared
// strings; a workbook that is no archive, XLS, counts its file).
constexpr double kLimiteDelleParti = -2;

double parti_mib(const fs::path& path) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!z) return static_cast<double>(fs::file_size(path)) / (1024 * 1024);
    double bytes = 0;
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.bin",
                             "xl/sharedStrings.xml", "xl/sharedStrings.bin", "content.xml"}) {
        zip_stat_t st;
        if (zip_stat(z, part, ZIP_FL_NOCASE, &st) == 0) bytes += static_cast<double>(st.size);
    }
    zip_discard(z);
    return bytes / (1024 * 1024);
}

// Runs `steps` on the file `name`, written by `write` into a freshly started program's folder,
// and reports the largest rise of the peak resident size over one command (counter
// "peak_extra_MiB") beside the figure it must stay under ("limite_MiB"; `kLimiteDelFile` for 64
// MiB plus twice the file) and the one over the other ("rapporto", at most 1). The time is that
// of all the steps. An answer without its expected text fails the benchmark. Run such a
// benchmark alone: memory an earlier one gave back but the process kept hides a later rise.
template <class Scrivi>
void misura_import(benchmark::State& state, const char* name, Scrivi write,
                   std::initializer_list<Passo> steps, double limit_mib) {
    bench::Started started("ostile");
    const fs::path path = started.dir / name;
    write(path);
    {
        DbLock lock(*started.app.db);
        (void)db::exec(lock.conn(),
                       "INSERT INTO projects (id, name, created_at, updated_at) "
                       "VALUES ('P','Ostile','t','t')");
    }
    const Json mapping = {{"colDescrizione", 0}, {"colPrezzo", 1}};
    double extra_mib = 0;
    for (auto _ : state) {
        for (const Passo& step : steps) {
            Json args = Json::parse(step.args);
            args["path"] = path.string();
            const std::string_view command = step.command;
            if (command == "import_analyze" || command == "import_commit")
                args["mapping"] = mapping;
            if (command == "import_commit") args["meta"] = {{"nome", "Ostile"}};
            // Memory freed by the steps before is given back first: reused, it would hide the
            // rise of this one.
            (void)malloc_trim(0);
            std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident size
            const long base = status_kib("VmRSS:");
            const Answer answer = started.call(step.command, args);
            extra_mib =
                std::max(extra_mib, static_cast<double>(status_kib("VmHWM:") - base) / 1024);
            if (answer.body.find(step.answer) == std::string::npos) {
                state.SkipWithError((std::string(step.command) + ": " + answer.body.substr(0, 200) +
                                     " (peak_extra_MiB " + std::to_string(extra_mib) + ")")
                                        .c_str());
                return;
            }
        }
    }
    const double file_mib = static_cast<double>(fs::file_size(path)) / (1024 * 1024);
    state.counters["file_KiB"] = file_mib * 1024;
    state.counters["peak_extra_MiB"] = extra_mib;
    const double limite = limit_mib == kLimiteDelFile      ? 64 + 2 * file_mib
                          : limit_mib == kLimiteDelleParti ? 64 + 2 * parti_mib(path)
                                                           : limit_mib;
    state.counters["limite_MiB"] = limite;
    state.counters["rapporto"] = extra_mib / limite;
}

// Either limit of a sheet: its memory, or its text (a text kept once, shown in many cells, is
// counted once in memory but in every cell as text).
constexpr const char* kMemoria = "il foglio supera il limite di";
// The answer of a guess: a mapping.
constexpr const char* kMappa = "\"colPrezzo\":";
constexpr const char* kCelle = "il foglio supera il limite di 10.000.000 celle";

// Workbooks of a few kilobytes whose one text would fill hundreds of megabytes once shown in
// every cell: refused by every step, by the memory or the text limit, within 64 MiB and twice
// the parts it inflates.
void BM_XlsxSharedStringInAMillionCells(benchmark::State& state) {
    misura_import(
        state, "condiviso.xlsx",
        [](const fs::path& p) { scrivi_xlsx(p, std::string(32767, 'x'), 10000, 100); },
        {{"import_guess_mapping", kMemoria},
         {"import_preview", kMemoria},
         {"import_analyze", kMemoria},
         {"import_commit", kMemoria}},
        kLimiteDelleParti);
}
BENCHMARK(BM_XlsxSharedStringInAMillionCells)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XlsbSharedStringInAHundredThousandCells(benchmark::State& state) {
    misura_import(
        state, "condiviso.xlsb",
        [](const fs::path& p) { scrivi_xlsb(p, std::string(10000, 'x'), 1000, 100); },
        {{"import_guess_mapping", kMemoria},
         {"import_preview", kMemoria},
         {"import_commit", kMemoria}},
        kLimiteDelleParti);
}
BENCHMARK(BM_XlsbSharedStringInAHundredThousandCells)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XlsSharedStringInAHundredThousandCells(benchmark::State& state) {
    misura_import(
        state, "condiviso.xls",
        [](const fs::path& p) { scrivi_xls(p, std::string(8000, 'x'), 400, 250); },
        {{"import_guess_mapping", kMemoria},
         {"import_preview", kMemoria},
         {"import_commit", kMemoria}},
        kLimiteDelleParti);
}
BENCHMARK(BM_XlsSharedStringInAHundredThousandCells)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OdsCellRepeatedTenMillionTimes(benchmark::State& state) {
    misura_import(
        state, "ripetuto.ods",
        [](const fs::path& p) { scrivi_ods(p, std::string(100000, 'x'), 1000, 10000); },
        {{"import_guess_mapping", kMemoria},
         {"import_preview", kMemoria},
         {"import_commit", kMemoria}},
        kLimiteDelleParti);
}
BENCHMARK(BM_OdsCellRepeatedTenMillionTimes)->Unit(benchmark::kMillisecond)->Iterations(1);

// At the small size the text is still past the 256 MiB of text once shown in both cells.
void BM_XlsxOneGigabyteSharedString(benchmark::State& state) {
    static const auto lunghezza = bench::taglia<std::size_t>(1'000'000'000, 140'000'000);
    misura_import(
        state, "gigante.xlsx",
        [](const fs::path& p) { scrivi_xlsx(p, std::string(lunghezza, 'x'), 1, 2); },
        {{"import_preview", kMemoria}}, kLimiteDelleParti);
}
BENCHMARK(BM_XlsxOneGigabyteSharedString)->Unit(benchmark::kMillisecond)->Iterations(1);

// 2,000 rows of 100 cells: the preview keeps its 25.
void BM_XlsxPreviewKeepsItsRows(benchmark::State& state) {
    misura_import(
        state, "anteprima.xlsx",
        [](const fs::path& p) { scrivi_xlsx(p, std::string(100, 'x'), 2000, 100); },
        {{"import_preview", "\"nCols\":100,\"totalRows\":2000,"}}, kLimiteDelFile);
}
BENCHMARK(BM_XlsxPreviewKeepsItsRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvWideLinePastTheCellLimit(benchmark::State& state) {
    misura_import(
        state, "larga.csv",
        [](const fs::path& p) {
            std::ofstream(p) << std::string(1'000'000, ';') << "\n"
                             << [] {
                                    std::string lines;
                                    for (int i = 0; i < 24; ++i) lines += "x\n";
                                    return lines;
                                }();
        },
        {{"import_preview", kCelle}, {"import_analyze", kCelle}}, 128);
}
BENCHMARK(BM_CsvWideLinePastTheCellLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvWideLinePreview(benchmark::State& state) {
    misura_import(
        state, "larga.csv",
        [](const fs::path& p) {
            std::ofstream out(p);
            // 400,000 fields: 25 rows of them are the cell limit exactly. Each holds a text, since
            // empty fields at the end of a row are counted but not kept.
            for (int i = 0; i < 399'999; ++i) out << "x;";
            out << "x\n";
            for (int i = 0; i < 24; ++i) out << "x\n";
        },
        {{"import_preview", "\"nCols\":400000,\"totalRows\":25}"}}, 256);
}
BENCHMARK(BM_CsvWideLinePreview)->Unit(benchmark::kMillisecond)->Iterations(1);

// A line of two million fields, each a text (4 MB): refused for its cells by the guess and the
// analysis, which keep of a row only the columns they read, so the line is never held.
void BM_CsvLineOfTwoMillionTexts(benchmark::State& state) {
    misura_import(
        state, "testi.csv",
        [](const fs::path& p) {
            std::ofstream out(p);
            for (int i = 0; i < 1'999'999; ++i) out << "x;";
            out << "x\n";
            for (int i = 1; i <= 100; ++i) out << "A." << i << ";Scavo di sbancamento;mc;12,50\n";
        },
        {{"import_guess_mapping", kCelle}, {"import_analyze", kCelle}}, kLimiteDelFile);
}
BENCHMARK(BM_CsvLineOfTwoMillionTexts)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- An XPWE bill whose rows all use one price item with a long analysis ----

void BM_XpweAnalysisSharedByEveryRow(benchmark::State& state) {
    static const int n = bench::taglia(5000, 100);
    misura_import(
        state, "analisi.xpwe",
        [](const fs::path& p) {
            std::ofstream out(p);
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PweDocumento><PweMisurazioni>"
                   "<PweElencoPrezzi><EPItem ID='1'><TipoEP>1</TipoEP><DesEstesa>Operaio"
                   "</DesEstesa><UnMisura>h</UnMisura><Prezzo1>10</Prezzo1><IncMDO>100</IncMDO>"
                   "</EPItem><EPItem ID='2'><Tariffa>E.01</Tariffa><DesEstesa>Muratura"
                   "</DesEstesa><Prezzo1>30</Prezzo1><PweEPAnalisi><PweEPAR>";
            for (int i = 0; i < n; ++i) out << "<EPARItem><IDEP>1</IDEP><Qt>1</Qt></EPARItem>";
            out << "</PweEPAR></PweEPAnalisi></EPItem></PweElencoPrezzi><PweVociComputo>";
            for (int i = 0; i < n; ++i)
                out << "<VCItem><IDEP>2</IDEP><Quantita>1</Quantita></VCItem>";
            out << "</PweVociComputo></PweMisurazioni></PweDocumento>\n";
        },
        {{"import_xpwe_preview", "\"nComponenti\":" + std::to_string(n * n)},
         {"import_xpwe_commit", "\"righe\":" + std::to_string(n), R"({"projectId":"P"})"}},
        256);
}
BENCHMARK(BM_XpweAnalysisSharedByEveryRow)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Files whose size is in one text or in millions of empty entries, beside plain ones ----
// Each within 64 MiB plus twice the file; the time is the benchmark's own, to be read beside
// the plain file of about the same size.

// A plain bill of about `mb` megabytes: price items, rows and measurement lines.
std::string bill_normale(int mb) {
    return bench::generate_bill(5000, 640 * mb, 8);
}

// The sizes of the plain files, small when the suite tries the benchmarks once.
const int kCentoMB = bench::taglia(100, 1);
const int kTrentaDueMB = bench::taglia(32, 1);

void BM_XpweDescriptionOfTwoHundredFiftyMegabytes(benchmark::State& state) {
    static const int mb = bench::taglia(250, 1);
    const std::string troppo =
        "testo della voce troppo lungo (" + std::to_string(mb << 20) + " caratteri)";
    misura_import(
        state, "descrizione.xpwe",
        [](const fs::path& p) {
            std::ofstream out(p, std::ios::binary);
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PweDocumento><PweMisurazioni>"
                   "<PweElencoPrezzi><EPItem ID='1'><Tariffa>A.1</Tariffa><DesEstesa>";
            const std::string riga(1 << 20, 'x');
            for (int i = 0; i < mb; ++i) out << riga;
            out << "</DesEstesa><Prezzo1>1</Prezzo1></EPItem></PweElencoPrezzi><PweVociComputo>"
                   "<VCItem><IDEP>1</IDEP><Quantita>1</Quantita></VCItem></PweVociComputo>"
                   "</PweMisurazioni></PweDocumento>\n";
        },
        {{"import_xpwe_preview", troppo}, {"import_xpwe_commit", troppo, R"({"projectId":"P"})"}},
        kLimiteDelFile);
}
BENCHMARK(BM_XpweDescriptionOfTwoHundredFiftyMegabytes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_XpwePlainBillOfAHundredMegabytes(benchmark::State& state) {
    misura_import(
        state, "normale.xpwe",
        [](const fs::path& p) { std::ofstream(p, std::ios::binary) << bill_normale(kCentoMB); },
        {{"import_xpwe_preview", "\"nRighe\":" + std::to_string(640 * kCentoMB)},
         {"import_xpwe_commit", "\"righe\":" + std::to_string(640 * kCentoMB),
          R"({"projectId":"P"})"}},
        kLimiteDelFile);
}
BENCHMARK(BM_XpwePlainBillOfAHundredMegabytes)->Unit(benchmark::kMillisecond)->Iterations(1);

// A price list of about 100 MB (250,000 items, a fifth with analyses), stored whole.
void BM_XpwePriceListOfAHundredMegabytes(benchmark::State& state) {
    static const int voci = bench::taglia(250'000, 2'500);
    misura_import(
        state, "listino.xpwe",
        [](const fs::path& p) {
            std::ofstream(p, std::ios::binary) << bench::generate_price_list(voci);
        },
        {{"import_xpwe_prezzario_commit",
          "\"voci\":" + std::to_string(voci) + ",\"analisi\":" + std::to_string(voci / 5),
          R"({"meta":{"nome":"Listino grande"}})"}},
        kLimiteDelFile);
}
BENCHMARK(BM_XpwePriceListOfAHundredMegabytes)->Unit(benchmark::kMillisecond)->Iterations(1);

// Half a million, small when the suite tries the benchmarks once.
const int kMezzoMilione = bench::taglia(500'000, 5'000);
const std::string kMezzoMilioneTesto = std::to_string(kMezzoMilione);

// An XPWE bill of half a million rows on the one price item `voce` (its elements inside
// <EPItem>).
auto righe_su_una_voce(std::string voce) {
    return [voce = std::move(voce)](const fs::path& p) {
        std::ofstream out(p, std::ios::binary);
        out << "<PweDocumento><PweMisurazioni><PweElencoPrezzi><EPItem ID='1'>" << voce
            << "<Prezzo1>1</Prezzo1></EPItem></PweElencoPrezzi><PweVociComputo>";
        for (int i = 0; i < kMezzoMilione; ++i) out << "<VCItem><IDEP>1</IDEP></VCItem>";
        out << "</PweVociComputo></PweMisurazioni></PweDocumento>";
    };
}

// Half a million rows on one item of the longest description an item may store: the text is
// held once, not once per row (a copy a row would be 8 GB). Preview only: once stored, every
// row keeps its own copy, and writing those 8 GB takes minutes; the benchmark below stores the
// same rows.
void BM_XpweLongItemOnHalfAMillionRows(benchmark::State& state) {
    misura_import(state, "righe.xpwe",
                  righe_su_una_voce("<DesEstesa>" + std::string(16000, 'x') + "</DesEstesa>"),
                  {{"import_xpwe_preview", "\"nRighe\":" + kMezzoMilioneTesto}}, kLimiteDelFile);
}
BENCHMARK(BM_XpweLongItemOnHalfAMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same half a million rows on an item of a short description, read and stored: the rows
// share their item's record, so the bill held while it is written stays within the bound (the
// long item above would store 8 GB).
void BM_XpweShortItemOnHalfAMillionRows(benchmark::State& state) {
    misura_import(
        state, "righe.xpwe",
        righe_su_una_voce(
            "<Tariffa>A.1</Tariffa><DesEstesa>Scavo</DesEstesa><UnMisura>m3</UnMisura>"),
        {{"import_xpwe_preview", "\"nRighe\":" + kMezzoMilioneTesto},
         {"import_xpwe_commit", "\"righe\":" + kMezzoMilioneTesto, R"({"projectId":"P"})"}},
        kLimiteDelFile);
}
BENCHMARK(BM_XpweShortItemOnHalfAMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// One bill row of half a million measurement lines (50 MB): the lines are read one at a time,
// never held as a tree, and the preview's sample sends the first few with the row's quantity.
void BM_XpweRowOfHalfAMillionLines(benchmark::State& state) {
    misura_import(
        state, "misure.xpwe",
        [](const fs::path& p) {
            std::ofstream out(p, std::ios::binary);
            out << "<PweDocumento><PweMisurazioni><PweElencoPrezzi><EPItem ID='1'><DesEstesa>Scavo"
                << "</DesEstesa><Prezzo1>1</Prezzo1></EPItem></PweElencoPrezzi><PweVociComputo>"
                << "<VCItem><IDEP>1</IDEP><PweVCMisure>";
            for (int i = 0; i < kMezzoMilione; ++i)
                out << "<RGItem><Descrizione>Parete</Descrizione><PartiUguali>2</PartiUguali>"
                    << "<Lunghezza>3.5</Lunghezza></RGItem>";
            out << "</PweVCMisure></VCItem></PweVociComputo></PweMisurazioni></PweDocumento>";
        },
        {{"import_xpwe_preview", "\"nMisure\":" + kMezzoMilioneTesto},
         {"import_xpwe_commit", "\"misure\":" + kMezzoMilioneTesto, R"({"projectId":"P"})"}},
        kLimiteDelFile);
}
BENCHMARK(BM_XpweRowOfHalfAMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XpweEightMillionEmptyElements(benchmark::State& state) {
    misura_import(
        state, "vuoti.xpwe",
        [](const fs::path& p) {
            std::string text = "<PweDocumento>";
            text.reserve(33'000'000);
            for (int i = 0; i < 8'000'000; ++i) text += "<x/>";
            std::ofstream(p, std::ios::binary) << text << "</PweDocumento>";
        },
        {{"import_xpwe_preview", "più di 8.000.000 elementi e attributi"},
         {"import_xpwe_commit", "più di 8.000.000 elementi e attributi", R"({"projectId":"P"})"}},
        kLimiteDelFile);
}
BENCHMARK(BM_XpweEightMillionEmptyElements)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XpwePlainBillOfThirtyTwoMegabytes(benchmark::State& state) {
    misura_import(
        state, "normale.xpwe",
        [](const fs::path& p) { std::ofstream(p, std::ios::binary) << bill_normale(kTrentaDueMB); },
        {{"import_xpwe_preview", "\"nRighe\":" + std::to_string(640 * kTrentaDueMB)},
         {"import_xpwe_commit", "\"righe\":" + std::to_string(640 * kTrentaDueMB),
          R"({"projectId":"P"})"}},
        kLimiteDelFile);
}
BENCHMARK(BM_XpwePlainBillOfThirtyTwoMegabytes)->Unit(benchmark::kMillisecond)->Iterations(1);

// An XLSX of one sheet (`cells`, the rows of <sheetData>) and the shared strings `sst` (the
// <si> entries).
void scrivi_xlsx_parti(const fs::path& path, const std::string& cells, const std::string& sst) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    Parti parts = parti_cartella(
        "xl/workbook.xml",
        "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + kRel +
            "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
        "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml");
    parts.emplace_back("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData>" +
                                                       cells + "</sheetData></worksheet>");
    parts.emplace_back("xl/sharedStrings.xml", "<sst xmlns=\"" + ns + "\">" + sst + "</sst>");
    scrivi_zip(path, parts);
}

void BM_XlsxTenMillionEmptySharedStrings(benchmark::State& state) {
    misura_import(
        state, "vuoti.xlsx",
        [](const fs::path& p) {
            std::string sst = "<si><t>Scavo</t></si>";
            sst.reserve(100'000'000);
            for (int i = 1; i < bench::taglia(10'000'000, 100'000); ++i) sst += "<si><t></t></si>";
            scrivi_xlsx_parti(p, "<row r=\"1\"><c t=\"s\"><v>0</v></c><c><v>12.5</v></c></row>",
                              sst);
        },
        {{"import_guess_mapping", kMappa},
         {"import_preview", "\"totalRows\":1"},
         {"import_analyze", "\"total\":1"},
         {"import_commit", "\"vociCount\":1"}},
        kLimiteDelFile);
}
BENCHMARK(BM_XlsxTenMillionEmptySharedStrings)->Unit(benchmark::kMillisecond)->Iterations(1);

// A plain list of about the same compressed size: 20,000 items, their texts shared.
void BM_XlsxPlainListOfTheSameSize(benchmark::State& state) {
    static const int n = bench::taglia(20000, 500);
    const std::string totale = std::to_string(n);
    misura_import(
        state, "normale.xlsx",
        [](const fs::path& p) {
            std::string sst, cells;
            for (int i = 0; i < n; ++i) {
                sst += "<si><t>Voce " + std::to_string(i) + " di un listino qualsiasi, " +
                       std::to_string(i * 7919 % 100003) + "</t></si>";
                cells += "<row r=\"" + std::to_string(i + 1) + "\"><c t=\"s\"><v>" +
                         std::to_string(i) + "</v></c><c><v>" + std::to_string(i % 997) +
                         ".25</v></c></row>";
            }
            scrivi_xlsx_parti(p, cells, sst);
        },
        {{"import_guess_mapping", kMappa},
         {"import_preview", "\"totalRows\":" + totale + ","},
         {"import_analyze", "\"total\":" + totale},
         {"import_commit", "\"vociCount\":" + totale}},
        kLimiteDelFile);
}
BENCHMARK(BM_XlsxPlainListOfTheSameSize)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Workbooks of a few kilobytes whose sheets are millions of empty or repeated cells ----
// Read within 64 MiB and twice the file, or refused within it.

// 600 items, each row ending in a value at XFD: a rectangle of almost ten million cells, nearly
// all empty.
void BM_XlsxItemsOnRowsAsWideAsTheSheet(benchmark::State& state) {
    misura_import(
        state, "larga.xlsx",
        [](const fs::path& p) {
            std::string cells;
            for (int r = 1; r <= 600; ++r) {
                const std::string n = std::to_string(r);
                cells += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" +
                         n + "\"><v>12.5</v></c><c r=\"XFD" + n + "\"><v>1</v></c></row>";
            }
            scrivi_xlsx_parti(p, cells, "<si><t>Scavo a sezione obbligata</t></si>");
        },
        {{"import_guess_mapping", kMappa},
         {"import_preview", "\"nCols\":16384,\"totalRows\":600,"},
         {"import_analyze", "\"total\":600"},
         {"import_commit", "\"vociCount\":600"}},
        kLimiteDelFile);
}
BENCHMARK(BM_XlsxItemsOnRowsAsWideAsTheSheet)->Unit(benchmark::kMillisecond)->Iterations(1);

// An ODS of `rows` repeats of one row: a text, a price, then `empty` empty cells (one element
// repeated) and a number repeated over `repeated` columns.
void scrivi_ods_ripetuto(const fs::path& path, int rows, int empty, int repeated) {
    const std::string ns = "urn:oasis:names:tc:opendocument:xmlns:";
    scrivi_zip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                      {"content.xml",
                       "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"" + ns +
                           "office:1.0\" xmlns:table=\"" + ns + "table:1.0\" xmlns:text=\"" + ns +
                           "text:1.0\"><office:body><office:spreadsheet><table:table "
                           "table:name=\"S\"><table:table-row table:number-rows-repeated=\"" +
                           std::to_string(rows) +
                           "\"><table:table-cell office:value-type=\"string\"><text:p>Scavo a "
                           "sezione obbligata</text:p></table:table-cell><table:table-cell "
                           "office:value-type=\"float\" office:value=\"12.5\"/><table:table-cell "
                           "table:number-columns-repeated=\"" +
                           std::to_string(empty) +
                           "\"/><table:table-cell office:value-type=\"float\" office:value=\"1\" "
                           "table:number-columns-repeated=\"" +
                           std::to_string(repeated) +
                           "\"/></table:table-row></table:table></office:spreadsheet></office:body>"
                           "</office:document-content>"}});
}

// The rows of the two benchmarks below, small when the suite tries them once.
const int kRigheOds = bench::taglia(1900, 100);
const int kRigheNumeri = bench::taglia(9000, 100);

// 1,900 items whose rows are 5,000 cells wide, nearly all of them empty: read.
void BM_OdsItemsOnRowsOfRepeatedEmptyCells(benchmark::State& state) {
    misura_import(
        state, "vuote.ods", [](const fs::path& p) { scrivi_ods_ripetuto(p, kRigheOds, 4997, 1); },
        {{"import_guess_mapping", kMappa},
         {"import_preview", "\"nCols\":5000,\"totalRows\":" + std::to_string(kRigheOds) + ","},
         {"import_analyze", "\"total\":" + std::to_string(kRigheOds)},
         {"import_commit", "\"vociCount\":" + std::to_string(kRigheOds)}},
        kLimiteDelFile);
}
BENCHMARK(BM_OdsItemsOnRowsOfRepeatedEmptyCells)->Unit(benchmark::kMillisecond)->Iterations(1);

// 9,000 items whose rows hold 1,000 numbers, nine million values written in one row: each row
// handed over and let go, read.
void BM_OdsNineMillionRepeatedNumbers(benchmark::State& state) {
    misura_import(
        state, "numeri.ods",
        [](const fs::path& p) { scrivi_ods_ripetuto(p, kRigheNumeri, 1, 998); },
        {{"import_guess_mapping", kMappa},
         {"import_preview", "\"nCols\":1001,\"totalRows\":" + std::to_string(kRigheNumeri) + ","},
         {"import_analyze", "\"total\":" + std::to_string(kRigheNumeri)},
         {"import_commit", "\"vociCount\":" + std::to_string(kRigheNumeri)}},
        kLimiteDelFile);
}
BENCHMARK(BM_OdsNineMillionRepeatedNumbers)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Catalogue packages whose items are millions of empty values ----

// The package's bytes: one member "prezzario.json" whose "voci" is `item` `count` times over.
std::string pacchetto(const std::string& item, std::size_t count) {
    std::string json = R"({"formato":1,"listinoId":"X","edizione":"2026","revisione":1,)"
                       R"("meta":{"nome":"X"},"voci":[)";
    json.reserve(json.size() + count * (item.size() + 1) + 2);
    for (std::size_t i = 0; i < count; ++i) (json += item) += i + 1 < count ? "," : "]}";
    return bench::zip_in_memoria("prezzario.json", json);
}

// Reading the downloaded package, the step of the download that meets its content: the rise of
// the peak (counter "peak_extra_MiB") must stay under 512 MiB, and the package is refused.
void misura_pacchetto(benchmark::State& state, const std::string& bytes, const char* error) {
    double extra_mib = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident size
        const long base = status_kib("VmRSS:");
        auto read = read_pacchetto_prezzario(bytes);
        extra_mib = std::max(extra_mib, static_cast<double>(status_kib("VmHWM:") - base) / 1024);
        if (read || format_app_error(read.error()).find(error) == std::string::npos) {
            state.SkipWithError(read ? "package accepted" : format_app_error(read.error()).c_str());
            return;
        }
    }
    state.counters["file_KiB"] = static_cast<double>(bytes.size()) / 1024;
    state.counters["peak_extra_MiB"] = extra_mib;
    state.counters["limite_MiB"] = 512;
}

void BM_PackageOfAHundredMegabytesOfEmptyLists(benchmark::State& state) {
    misura_pacchetto(state, pacchetto("[]", bench::taglia<std::size_t>(100'000'000, 1'000'000) / 3),
                     "pacchetto del prezzario non valido: voci[0] non è un oggetto");
}
BENCHMARK(BM_PackageOfAHundredMegabytesOfEmptyLists)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PackageOfTwoHundredFiftyMegabytesOfEmptyObjects(benchmark::State& state) {
    misura_pacchetto(state, pacchetto("{}", bench::taglia<std::size_t>(250'000'000, 1'000'000) / 3),
                     "pacchetto del prezzario non valido: ");
}
BENCHMARK(BM_PackageOfTwoHundredFiftyMegabytesOfEmptyObjects)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---- Analyses files whose one line or header is tens of megabytes ----

// At the small size the same shapes, a tenth as long.
const std::size_t kSessantaMilioni = bench::taglia<std::size_t>(60'000'000, 6'000'000);
const std::string kIntestazioneAnalisi = "CodiceVoce;Tipo;Quantita;PrezzoUnitario\n";

void BM_AnalisiHeaderOfSixtyMillionSeparators(benchmark::State& state) {
    misura_import(
        state, "intestazione.csv",
        [](const fs::path& p) { std::ofstream(p) << std::string(kSessantaMilioni, ';') << "\n"; },
        {{"import_analisi_preview", "manca la colonna «CodiceVoce»"}}, 320);
}
BENCHMARK(BM_AnalisiHeaderOfSixtyMillionSeparators)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AnalisiLineOfSixtyMillionSeparators(benchmark::State& state) {
    misura_import(
        state, "riga.csv",
        [](const fs::path& p) {
            std::ofstream(p) << kIntestazioneAnalisi << "A.1;altro;1;1"
                             << std::string(kSessantaMilioni, ';') << "\n";
        },
        {{"import_analisi_preview", "\"codice\":\"A.1\""}}, 320);
}
BENCHMARK(BM_AnalisiLineOfSixtyMillionSeparators)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AnalisiSixtyMillionEmptyLines(benchmark::State& state) {
    misura_import(
        state, "vuote.csv",
        [](const fs::path& p) {
            std::ofstream(p) << kIntestazioneAnalisi << std::string(kSessantaMilioni, '\n');
        },
        {{"import_analisi_preview", "il file non contiene nessuna analisi con componenti"}}, 320);
}
BENCHMARK(BM_AnalisiSixtyMillionEmptyLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// A command's request of 20 and 80 MB sent through the browser front: the export of a report
// whose one picture is of no known kind, so that it is refused at once and what is measured is
// the request's own cost (body, parse, arguments). The rise of the peak resident size over the
// request (counter "peak_extra_MiB", beside the body's size and their ratio) must stay within
// twice the body plus 64 MiB ("limite_MiB").
void BM_RequestBodyThroughTheFront(benchmark::State& state) {
    const auto byte = static_cast<std::size_t>(state.range(0)) * 1000 * 1000;
    bench::Started started("richiesta");
    {
        DbLock lock(*started.app.db);
        (void)db::exec(lock.conn(),
                       "INSERT INTO projects (id, name, created_at, updated_at) VALUES "
                       "('p', 'P', 't', 't');"
                       "INSERT INTO relazioni (id, project_id, titolo, corpo, posizione) VALUES "
                       "('r', 'p', 'Relazione', '', 0);");
    }
    const std::string token = "0123456789abcdef0123456789abcdef";
    auto front = start_http_front(started.app, {0, token, false, {}, 0});
    if (!front) {
        state.SkipWithError(format_app_error(front.error()).c_str());
        return;
    }
    const int port = http_front_port(**front);
    const std::string testa = R"({"relazioneId":"r","outPath":")" +
                              (started.dir / "r.pdf").string() +
                              R"(","blocks":[{"kind":"image","pct":50,"align":"","data":")";
    const std::string coda = R"("}]})";
    std::string body = testa;
    body.append(byte - testa.size() - coda.size(), 'A');  // Base64 of zeros: no known kind
    body += coda;
    const std::string request =
        "POST /ipc/export_relazione_rich_pdf HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nX-Tarvomelin-Token: " + token +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n";
    double extra_mib = 0;
    for (auto _ : state) {
        const bench::PiccoMemoria picco;
        const int fd = connect_to(port);
        bool sent = fd >= 0;
        for (std::string_view part : {std::string_view(request), std::string_view(body)}) {
            while (sent && !part.empty()) {
                const ssize_t n = ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    sent = false;
                else
                    part.remove_prefix(static_cast<std::size_t>(n));
            }
        }
        std::string answer;
        char buf[4096];
        for (ssize_t n; sent && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
            answer.append(buf, static_cast<std::size_t>(n));
        if (fd >= 0) ::close(fd);
        extra_mib = std::max(extra_mib, picco.extra_mib());
        if (answer.find("{\"ok\":null}") == std::string::npos) {
            state.SkipWithError(("export not answered: " + answer.substr(0, 300)).c_str());
            return;
        }
    }
    const double body_mib = static_cast<double>(body.size()) / (1024 * 1024);
    state.counters["body_MiB"] = body_mib;
    state.counters["peak_extra_MiB"] = extra_mib;
    state.counters["rapporto"] = extra_mib / body_mib;
    state.counters["limite_MiB"] = 2 * body_mib + 64;
}
BENCHMARK(BM_RequestBodyThroughTheFront)
    ->Arg(bench::taglia(20, 1))
    ->Arg(bench::taglia(80, 2))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::taglia(3, 1));

}  // namespace

TARVOMELIN_BENCH_MAIN(bench::sotto("BM_ImportTwentyMegabytesOfJunkRows", "peak_extra_MiB", 200),
                      bench::sotto("BM_StopWithIdleKeepAliveClients", bench::kTempoMs, 1000),
                      bench::sotto_contatore("", "peak_extra_MiB", "limite_MiB"));
