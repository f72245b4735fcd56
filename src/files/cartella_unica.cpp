#include "files/cartella_unica.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "files/disco_locale.h"
#include "i18n/i18n.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNomeBlocco = "tarvomelin.lock";
constexpr const char* kNomeRichiamo = "tarvomelin.finestra";
constexpr std::string_view kDomandaPrimoPiano = "primo-piano\n";
constexpr std::string_view kRispostaPrimoPiano = "ok\n";
constexpr Lingua kLingue[] = {Lingua::It, Lingua::En, Lingua::Fr, Lingua::De, Lingua::Sl};
constexpr std::string_view kChiaveCartellaNonUsabile = "avvio.cartellaNonUsabile";
constexpr std::string_view kChiaveLink = "avvio.blocco.collegamento";
constexpr std::string_view kChiaveCartella = "avvio.blocco.cartella";
constexpr std::string_view kChiaveNonRegolare = "avvio.blocco.nonRegolare";

// The socket's address through an open descriptor of the data folder, so that it stays short
// whatever the folder's own path (an address holds at most 107 bytes).
std::optional<sockaddr_un> indirizzo_richiamo(int cartella) {
    sockaddr_un indirizzo{};
    indirizzo.sun_family = AF_UNIX;
    const std::string percorso =
        "/proc/self/fd/" + std::to_string(cartella) + "/" + std::string(kNomeRichiamo);
    if (percorso.size() >= sizeof indirizzo.sun_path) return std::nullopt;
    std::memcpy(indirizzo.sun_path, percorso.c_str(), percorso.size() + 1);
    return indirizzo;
}

void limita_attesa(int socket_fd, int secondi) {
    timeval attesa{secondi, 0};
    ::setsockopt(socket_fd, SOL_SOCKET, SO_RCVTIMEO, &attesa, sizeof attesa);
    ::setsockopt(socket_fd, SOL_SOCKET, SO_SNDTIMEO, &attesa, sizeof attesa);
}

bool invia_tutto(int socket_fd, std::string_view testo) {
    while (!testo.empty()) {
        const ssize_t n = ::send(socket_fd, testo.data(), testo.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        testo.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads what the other side sends, up to `massimo` bytes or the end; empty on a failure.
std::string ricevi(int socket_fd, std::size_t massimo) {
    std::string testo;
    char pezzo[64];
    while (testo.size() < massimo) {
        const ssize_t n = ::recv(socket_fd, pezzo, sizeof pezzo, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        testo.append(pezzo, static_cast<std::size_t>(n));
        if (testo.back() == '\n') break;
    }
    return testo;
}

}  // namespace

namespace {

// The refusal of a start whose lock file cannot serve, naming the file and its folder, in the
// language a second program speaks (the lock file cannot tell it, so the system's).
AppError blocco_non_usabile(const fs::path& data_dir, std::string_view motivo) {
    const Lingua lingua = lingua_del_secondo_programma(data_dir);
    return AppError::other(
        translate_fmt(lingua, kChiaveBloccoNonUsabile,
                      {(data_dir / kNomeBlocco).string(), data_dir.string(), motivo}));
}

AppError blocco_non_usabile_chiave(const fs::path& data_dir, std::string_view chiave) {
    return blocco_non_usabile(data_dir, translate(lingua_del_secondo_programma(data_dir), chiave));
}

IdentitaFile identita_di(const struct stat& st) {
    return IdentitaFile{st.st_dev, st.st_ino};
}

// The identity of what `percorso` leads to (links followed, as the program's own opening
// followed them), or none when nothing stands there.
std::optional<IdentitaFile> identita_del_percorso(const fs::path& percorso) {
    struct stat st {};
    if (::stat(percorso.c_str(), &st) != 0) return std::nullopt;
    return identita_di(st);
}

// The refusal of `percorso`, of the data folder `data_dir`, on the filesystem named.
AppError su_disco_di_rete(const fs::path& data_dir, const fs::path& percorso,
                          std::string_view filesystem) {
    return AppError::other(translate_fmt(lingua_del_secondo_programma(data_dir), kChiaveDiscoDiRete,
                                         {percorso.string(), filesystem}));
}

// An exclusive flock on `fd` without waiting: true when taken, false when another holds it.
Result<bool> prendi(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        return fail(AppError::io_errno(errno));
    }
}

}  // namespace

Status su_disco_locale(const fs::path& data_dir, const fs::path& percorso) {
    if (const std::optional<std::string> filesystem = filesystem_non_locale_del_percorso(percorso))
        return fail(su_disco_di_rete(data_dir, percorso, *filesystem));
    return {};
}

Result<std::optional<BloccoCartella>> blocca_cartella_dati(const fs::path& data_dir) {
    // Judged before anything is made there, then again on the folder opened.
    TRY(su_disco_locale(data_dir, data_dir));
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    if (ec) return fail(AppError::io_errno(ec.value()));
    // The folder itself first: it stays locked whatever becomes of the lock file, which a user
    // may delete or replace while the program runs.
    auto cartella =
        std::make_unique<Fd>(::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (cartella->get() < 0) {
        const std::string motivo = std::strerror(errno);
        return fail(
            AppError::other(translate_fmt(lingua_del_secondo_programma(data_dir),
                                          kChiaveCartellaNonUsabile, {data_dir.string(), motivo})));
    }
    if (const std::optional<std::string> filesystem = filesystem_non_locale_di(cartella->get()))
        return fail(su_disco_di_rete(data_dir, data_dir, *filesystem));
    if (!TRY(prendi(cartella->get()))) return std::optional<BloccoCartella>{};
    struct stat st {};
    if (::fstat(cartella->get(), &st) != 0) return fail(AppError::io_errno(errno));
    const IdentitaFile identita = identita_di(st);

    // The lock file, which older programs lock and where the interface language is left: only a
    // regular file, never a link followed, a folder or a pipe waited on.
    const fs::path percorso = data_dir / kNomeBlocco;
    if (::lstat(percorso.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return fail(blocco_non_usabile_chiave(data_dir, kChiaveLink));
        if (S_ISDIR(st.st_mode)) return fail(blocco_non_usabile_chiave(data_dir, kChiaveCartella));
        if (!S_ISREG(st.st_mode))
            return fail(blocco_non_usabile_chiave(data_dir, kChiaveNonRegolare));
    }
    const int fd = ::open(percorso.c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) return fail(blocco_non_usabile(data_dir, std::strerror(errno)));
    auto file = std::make_unique<Fd>(fd);
    if (::fstat(file->get(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(blocco_non_usabile_chiave(data_dir, kChiaveNonRegolare));
    // A program of an older kind locks only the file.
    if (!TRY(prendi(file->get()))) return std::optional<BloccoCartella>{};
    BloccoCartella blocco;
    blocco.cartella = std::move(cartella);
    blocco.file = std::move(file);
    blocco.percorso = data_dir;
    blocco.identita = identita;
    return std::optional<BloccoCartella>{std::move(blocco)};
}

void annota_database(BloccoCartella& blocco, const fs::path& database) {
    blocco.database = database;
    if (const std::optional<IdentitaFile> identita = identita_del_percorso(database))
        blocco.identita_database = *identita;
    else
        blocco.perduta->store(true);  // gone between its opening and now
}

Status verifica_cartella(const BloccoCartella& blocco) {
    const auto al_suo_posto = [&] {
        if (identita_del_percorso(blocco.percorso) != blocco.identita) return false;
        return blocco.database.empty() ||
               identita_del_percorso(blocco.database) == blocco.identita_database;
    };
    if (!blocco.perduta->load() && al_suo_posto()) return {};
    blocco.perduta->store(true);
    return fail(AppError::other(
        translate_fmt(Lingua::It, kChiaveCartellaSpostata, {blocco.percorso.string()})));
}

void annota_lingua(const BloccoCartella& blocco, std::optional<Lingua> lingua) {
    if (!blocco.file) return;
    const std::string_view code = lingua ? lingua_code(*lingua) : std::string_view();
    const int fd = blocco.file->get();
    if (::pwrite(fd, code.data(), code.size(), 0) != static_cast<ssize_t>(code.size())) return;
    (void)::ftruncate(fd, static_cast<off_t>(code.size()));
}

std::optional<Lingua> lingua_del_locale(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    for (Lingua lingua : kLingue)
        if (language == lingua_code(lingua)) return lingua;
    return std::nullopt;
}

Lingua lingua_del_secondo_programma(const fs::path& data_dir) {
    // A few bytes of a regular file, never a link or a pipe put in its place.
    const Fd file(
        ::open((data_dir / kNomeBlocco).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.get() >= 0 && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        char testo[8];
        const ssize_t n = ::pread(file.get(), testo, sizeof testo, 0);
        const std::string_view code(testo, n > 0 ? static_cast<std::size_t>(n) : 0);
        for (Lingua lingua : kLingue)
            if (code == lingua_code(lingua)) return lingua;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        return lingua_del_locale(value).value_or(Lingua::It);
    }
    return Lingua::It;
}

std::string testo_gia_aperto(const fs::path& data_dir) {
    return std::string(translate(lingua_del_secondo_programma(data_dir), kChiaveGiaAperto));
}

// The descriptors are closed when the state goes, after the thread has been joined.
struct RichiamoFinestra::Stato {
    int cartella = -1;
    int ascolto = -1;
    int sveglia = -1;
    std::function<void()> in_primo_piano;
    std::thread filo;
    Stato() = default;
    Stato(const Stato&) = delete;
    Stato& operator=(const Stato&) = delete;
    ~Stato() {
        for (int fd : {cartella, ascolto, sveglia})
            if (fd >= 0) ::close(fd);
    }
};

RichiamoFinestra::RichiamoFinestra(std::unique_ptr<Stato> stato) : stato_(std::move(stato)) {}

RichiamoFinestra::~RichiamoFinestra() {
    const std::uint64_t uno = 1;
    if (::write(stato_->sveglia, &uno, sizeof uno) < 0) {
        // The thread then ends with the process; the socket goes with the next start.
    }
    if (stato_->filo.joinable()) stato_->filo.join();
    ::unlinkat(stato_->cartella, kNomeRichiamo, 0);
}

std::unique_ptr<RichiamoFinestra> RichiamoFinestra::avvia(const fs::path& data_dir,
                                                          std::function<void()> in_primo_piano) {
    auto stato = std::make_unique<Stato>();
    stato->in_primo_piano = std::move(in_primo_piano);
    stato->cartella = ::open(data_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (stato->cartella < 0) return nullptr;
    const std::optional<sockaddr_un> indirizzo = indirizzo_richiamo(stato->cartella);
    if (!indirizzo) return nullptr;
    // What a killed program left: this program holds the lock, so no other one listens there.
    ::unlinkat(stato->cartella, kNomeRichiamo, 0);
    stato->ascolto = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (stato->ascolto < 0) return nullptr;
    if (::bind(stato->ascolto, reinterpret_cast<const sockaddr*>(&*indirizzo), sizeof *indirizzo) !=
        0)
        return nullptr;
    ::fchmodat(stato->cartella, kNomeRichiamo, 0600, 0);
    stato->sveglia = ::eventfd(0, EFD_CLOEXEC);
    if (::listen(stato->ascolto, 4) != 0 || stato->sveglia < 0) {
        ::unlinkat(stato->cartella, kNomeRichiamo, 0);
        return nullptr;
    }
    Stato* s = stato.get();
    s->filo = std::thread([s] {
        for (;;) {
            pollfd attese[2] = {{s->ascolto, POLLIN, 0}, {s->sveglia, POLLIN, 0}};
            if (::poll(attese, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (attese[1].revents != 0) return;
            if ((attese[0].revents & POLLIN) == 0) continue;
            const Fd chiamata(::accept4(s->ascolto, nullptr, nullptr, SOCK_CLOEXEC));
            if (chiamata.get() < 0) continue;
            limita_attesa(chiamata.get(), 1);
            if (ricevi(chiamata.get(), kDomandaPrimoPiano.size()) != kDomandaPrimoPiano) continue;
            s->in_primo_piano();
            (void)invia_tutto(chiamata.get(), kRispostaPrimoPiano);
        }
    });
    return std::unique_ptr<RichiamoFinestra>(new RichiamoFinestra(std::move(stato)));
}

bool chiedi_primo_piano(const fs::path& data_dir) {
    const Fd cartella(::open(data_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (cartella.get() < 0) return false;
    const std::optional<sockaddr_un> indirizzo = indirizzo_richiamo(cartella.get());
    if (!indirizzo) return false;
    const Fd chiamata(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (chiamata.get() < 0) return false;
    limita_attesa(chiamata.get(), 2);
    if (::connect(chiamata.get(), reinterpret_cast<const sockaddr*>(&*indirizzo),
                  sizeof *indirizzo) != 0)
        return false;
    if (!invia_tutto(chiamata.get(), kDomandaPrimoPiano)) return false;
    return ricevi(chiamata.get(), kRispostaPrimoPiano.size()) == kRispostaPrimoPiano;
}
