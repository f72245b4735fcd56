// Cost of one command: in process through the dispatcher (arguments decoded, result written),
// and through the browser front on loopback (HTTP round trip, command thread included). And the
// memory the front keeps: ten `list_righe` of a 20,000-row bill, each on a new connection; the
// counter `crescita_MiB`, the resident heap (RssAnon) after the tenth less after the first, must
// stay under 64.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <fstream>
#include <string>

#include "ipc/dispatch.h"
#include "app/front/http_front.h"
#include "app/memoria.h"
#include "bench_support.h"
#include "db/sqlite.h"
#include "ipc/app.h"
#include "ipc/args.h"
#include "obiettivi.h"

namespace {

Result<JsonOut> eco(CommandContext& ctx) {
    std::string id = TRY(arg_text(ctx, "projectId"));
    double importo = TRY(arg_f64(ctx, "importo"));
    std::optional<double> iva = TRY(arg_opt_f64(ctx, "ivaPct"));
    std::string out = "{\"id\":";
    append_json_string(out, id);
    out += ",\"importo\":";
    append_json_number(out, importo + iva.value_or(0));
    out += '}';
    return JsonOut{std::move(out)};
}

constexpr CommandSpec kTable[] = {{"eco", eco, nullptr}};

void BM_dispatch_in_process(benchmark::State& state) {
    App app;
    Json args = Json::parse(
        R"({"projectId":"4f1c2a9e-0000-4000-8000-000000000001","importo":12.5,"ivaPct":22})");
    std::size_t bytes = 0;
    for (auto _ : state) {
        dispatch_in(kTable, app, "eco", Json(args), [&](Answer a) { bytes += a.body.size(); });
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_dispatch_in_process);

// The same request parsed from its JSON text first, as both fronts receive it.
void BM_dispatch_from_text(benchmark::State& state) {
    App app;
    const std::string text =
        R"({"projectId":"4f1c2a9e-0000-4000-8000-000000000001","importo":12.5,"ivaPct":22})";
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto args = parse_command_args("eco", text);
        dispatch_in(kTable, app, "eco", std::move(*args),
                    [&](Answer a) { bytes += a.body.size(); });
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_dispatch_from_text);

void BM_http_round_trip(benchmark::State& state) {
    App app;
    auto front = start_http_front(app, {0, "bench-token", false, {}});
    if (!front) {
        state.SkipWithError("cannot start the browser front");
        return;
    }
    httplib::Client client("127.0.0.1", http_front_port(**front));
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    httplib::Headers headers = {{"X-Tarvomelin-Token", "bench-token"}};
    for (auto _ : state) {
        auto res = client.Post("/shell/version", headers, "{}", "application/json");
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
}
BENCHMARK(BM_http_round_trip)->UseRealTime();

// The process's anonymous resident memory (its heaps), in MiB.
double rss_anon_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("RssAnon:")) return std::stod(line.substr(8)) / 1024.0;
    return 0;
}

void BM_list_righe_memoria_20000(benchmark::State& state) {
    static const int kRighe = bench::taglia(20000, 200);
    bench::Started s("memoria");
    {
        DbLock lock(*s.app.db);
        (void)db::exec(lock.conn(),
                       "INSERT INTO projects (id, name, created_at, updated_at) VALUES "
                       "('p','P','t','t'); INSERT INTO computi (id, project_id, titolo) VALUES "
                       "('c','p','C');");
        (void)db::exec(
            lock.conn(),
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kRighe - 1) +
                ") INSERT INTO righe_computo (id, computo_id, codice, descrizione, "
                "um, qty, prezzo_unitario, capitolo, sicurezza, incidenza_mdo, iva, "
                "posizione) SELECT 'r' || i, 'c', 'A.' || i, replace(hex(zeroblob(150)), '0', 'x') "
                "|| i, 'm3', 1.5, 17.35, 'Capitolo ' || (i / 100), 0, 12.5, 22, i FROM n");
    }
    auto front = start_http_front(s.app, {0, "bench-token", false, {}});
    if (!front) {
        state.SkipWithError("cannot start the browser front");
        return;
    }
    const int port = http_front_port(**front);
    httplib::Headers headers = {{"X-Tarvomelin-Token", "bench-token"}};
    double first = 0, last = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            httplib::Client client("127.0.0.1", port);
            auto res =
                client.Post("/ipc/list_righe", headers, R"({"computoId":"c"})", "application/json");
            if (!res || res->status != 200 ||
                res->body.size() < static_cast<std::size_t>(kRighe) * 300) {
                state.SkipWithError("list_righe failed");
                return;
            }
            if (i == 0) first = rss_anon_mib();
        }
        last = rss_anon_mib();
    }
    state.counters["crescita_MiB"] = last - first;
}
BENCHMARK(BM_list_righe_memoria_20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// As the program does before any thread starts: one heap for every thread (`limita_arene_heap`).
// Without it the threads started before the front caps the heaps (the program's pool among
// them) keep heaps of their own, which the front's workers then share in turn, each keeping what
// one list left in it: a growth the program, which caps them first, never shows.
int main(int argc, char** argv) {
    static constexpr bench::Obiettivo obiettivi[] = {
        bench::sotto("BM_list_righe_memoria_20000", "crescita_MiB", 64)};
    return bench::esegui(argc, argv, obiettivi, limita_arene_heap);
}
