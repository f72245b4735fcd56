// Cost of one command: in process through the dispatcher (arguments decoded, result written),
// and through the browser front on loopback (HTTP round trip, command thread included).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include "app/app.h"
#include "app/front/http_front.h"
#include "ipc/args.h"
#include "ipc/dispatch.h"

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
        dispatch_in(kTable, app, "eco", args, [&](Answer a) { bytes += a.body.size(); });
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
        dispatch_in(kTable, app, "eco", *args, [&](Answer a) { bytes += a.body.size(); });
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

}  // namespace

BENCHMARK_MAIN();
