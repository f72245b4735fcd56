// The program's entry point: builds the configuration, picks the front (the window when a
// display is usable, the browser front otherwise or when asked), runs the setup hook before any
// command is handled, and runs until the user quits.
#include <gtk/gtk.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/front/assets.h"
#include "app/front/desktop_front.h"
#include "app/front/http_front.h"
#include "app/memoria.h"
#include "app/restart.h"
#include "app/setup.h"
#include "files/cartella_unica.h"
#include "ipc/app.h"
#include "update/updater.h"

namespace {

// The browser front's port when none is given: fixed, so that the page's origin, and with it
// its local storage, stay the same from one run to the next.
constexpr int kDefaultPort = 17460;

struct AppConfig {
    std::string product_name = "Tarvomelin";
    std::string version = TARVOMELIN_VERSION;
    std::string identifier = "com.tarvomelin.app";
    std::string description = "Tarvomelin — computi metrici e preventivi";
    WindowConfig window;
    UpdaterSettings updater = builtin_updater_settings();
};

[[noreturn]] void fatal(const std::string& message) {
    std::cerr << message << std::endl;
    std::exit(101);
}

// The configuration is built on a thread of its own with an 8 MiB stack, and waited for.
AppConfig build_config_on_own_thread() {
    struct Job {
        std::optional<AppConfig> config;
        std::string error;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u * 1024 * 1024);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* data) -> void* {
            auto* j = static_cast<Job*>(data);
            try {
                j->config = AppConfig{};
            } catch (const std::exception& e) {
                j->error = e.what();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) fatal("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    if (!job.config) {
        std::cerr << "creazione della configurazione generata non riuscita: " << job.error
                  << std::endl;
        std::exit(101);
    }
    return *job.config;
}

std::span<const EmbeddedAsset> ui_assets() {
    return {kUiAssets, kUiAssetCount};
}

bool env_flag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string_view(value) == "1";
}

std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

int run_browser_front(App& app, int port, std::string& token) {
    if (Status setup = setup_app(app); !setup)
        fatal("errore di avvio: " + format_app_error(setup.error()));
    token = env_text("TARVOMELIN_TOKEN");
    if (token.empty()) token = make_launch_token();
    auto front =
        start_http_front(app, {port, token, env_flag("TARVOMELIN_TEST_HOOKS"), ui_assets()});
    if (!front) fatal("avvio del server non riuscito: " + format_app_error(front.error()));
    std::cout << "http://127.0.0.1:" << http_front_port(**front) << "/#token=" << token
              << std::endl;

    // Wait for Ctrl+C or a termination request, then stop in order: server, commands, pool, Db.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A restart asks for the same orderly stop as a termination request.
    app.quit = [] { kill(getpid(), SIGTERM); };
    int received = 0;
    sigwait(&signals, &received);
    app.quit = nullptr;
    front->reset();
    return 0;
}

int run_window(App& app, const AppConfig& config) {
    DesktopOptions options{ui_assets(), env_flag("TARVOMELIN_TEST_HOOKS"),
                           env_text("TARVOMELIN_TEST_SNAPSHOT"),
                           env_flag("TARVOMELIN_TEST_CONTROL")};
    Status ran = run_desktop_front(app, config.window, options, [&app] { return setup_app(app); });
    if (!ran) fatal("errore di avvio: " + format_app_error(ran.error()));
    return 0;
}

// A second program on a folder another one holds: the window asks the first one to come to the
// front, and says why it closes when it cannot; the browser front says it and fails. Nothing of
// the folder is touched.
// Says why the program stops before it opened anything: on the terminal, and in a box when it
// would have opened a window.
void di_perche_si_ferma(bool window, const std::string& testo, GtkMessageType tipo) {
    std::cerr << testo << std::endl;
    if (!window) return;
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, tipo, GTK_BUTTONS_OK, "%s",
                                            testo.c_str());
    gtk_window_set_title(GTK_WINDOW(box), "Tarvomelin");
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

int already_open(bool window, const std::filesystem::path& data_dir) {
    if (window && chiedi_primo_piano(data_dir)) return 0;
    // In the language of the program that holds the folder, read without its database.
    di_perche_si_ferma(window, testo_gia_aperto(data_dir), GTK_MESSAGE_INFO);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Tarvomelin — computi metrici e preventivi"};
    bool serve = false;
    int port = kDefaultPort;
    cli.add_flag("--serve", serve, "serve the interface to a browser on 127.0.0.1");
    cli.add_option("--port", port, "port of the browser front (0 picks a free one)")
        ->check(CLI::Range(0, 65535));
    CLI11_PARSE(cli, argc, argv);
    // Before any thread starts: every thread that serves a command shares the capped heaps.
    limita_arene_heap();

    // Termination signals are taken by sigwait in the browser front; blocked before any thread
    // starts, so that every thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (serve) pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Kept before GTK takes its own options out of argv: a restart repeats the command line.
    std::vector<std::string> arguments(argv, argv + argc);
    auto program = running_executable();
    AppConfig config = build_config_on_own_thread();
    auto paths = resolve_paths();
    if (!paths) fatal("errore di avvio: " + format_app_error(paths.error()));

    bool window = !serve && gtk_init_check(&argc, &argv);
    if (!serve && !window) {
        std::cerr << "nessun display utilizzabile: avvio l'interfaccia nel browser" << std::endl;
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    }
    // One program per data folder, decided before any window, database or sweep.
    auto blocco = blocca_cartella_dati(paths->data_dir);
    if (!blocco) {
        // A lock file that cannot serve is told in the user's words, naming it and the folder.
        const AppError& e = blocco.error();
        di_perche_si_ferma(
            window,
            e.kind == ErrorKind::Other ? e.cause : "errore di avvio: " + format_app_error(e),
            GTK_MESSAGE_ERROR);
        return 101;
    }
    if (!*blocco) return already_open(window, paths->data_dir);
    bool restart = false;
    int code = 0;
    std::string token;
    {
        App app;
        app.blocco_cartella = std::move(*blocco);
        app.paths = std::move(*paths);
        app.updater = config.updater;
        code = window ? run_window(app, config) : run_browser_front(app, port, token);
        restart = app.restart_requested;
    }  // the pool is joined and the database closed before the new process opens it
    if (restart) {
        // The browser front's new process keeps the token, so the open tab goes on working. It
        // is put in the environment only now, so no program opened meanwhile inherited it.
        if (!token.empty()) setenv("TARVOMELIN_TOKEN", token.c_str(), 1);
        Status started =
            program ? start_program(*program, arguments) : Status(fail(program.error()));
        if (!started) fatal("riavvio non riuscito: " + format_app_error(started.error()));
    }
    return code;
}
