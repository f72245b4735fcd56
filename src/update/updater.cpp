/*
 * Carries an update from settings to installed files. The settings are validated once into an
 * Updater, which the later steps only read; the manifest fetched through it becomes an offer if
 * its version is newer, and the offer drives the installation. That runs in a fixed order: read
 * the signature, create the staging folder, download, verify, match the trusted comment, unpack.
 * Each step stops the flow at its first error, and the staging folder's destructor does the
 * cleaning up.
 */
#include "update/updater.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/json.h"
#include "text/base64.h"
#include "text/replace.h"
#include "update/package_install.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBuiltinEndpoint =
    "https://download.tarvomelin.it/app/aggiornamenti-{{target}}.json";
// The maker's minisign public key (key id 47BC2D0CBB142254), as the Base64 of its key file.
constexpr const char* kBuiltinPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNDdCQzJEMENCQjE0MjI1NApSV1JVSWhTN0RDMj"
    "hSeE9ENzh6YktUdjZWVWd6RDJEV3V3bkcySXBWempJT2VJRVNzZDIxcnhvcwo=";

// A variable that is set but empty counts as unset.
std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

bool allowed_address(std::string_view url) {
    return url.starts_with("https://") || is_loopback_http(url);
}

// "https://host:port" of an address.
std::string origin_of(std::string_view url) {
    std::size_t scheme = url.find("://");
    std::size_t path = url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    return std::string(url.substr(0, path));
}

// The staging folder inside the program folder, removed with its content when it goes away.
class StagingFolder {
  public:
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated buffer. Creating
    // the folder also proves that the program folder can be written to.
    static Result<StagingFolder> create(const fs::path& program_dir) {
        std::string pattern = (program_dir / ".aggiornamento-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr)
            return fail(AppError::other("la cartella del programma " + program_dir.string() +
                                        " non è scrivibile (" + describe_os_error(errno) + ")"));
        return StagingFolder(fs::path(buffer.data()));
    }
    // The source is emptied explicitly, because a moved-from path has no guaranteed value and two
    // owners would both delete the folder.
    StagingFolder(StagingFolder&& other) noexcept : path_(std::move(other.path_)) {
        other.path_.clear();
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    StagingFolder& operator=(StagingFolder&&) = delete;
    ~StagingFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
    fs::path path_;
};

// The trusted comment must carry the field "file:<package name>": minisign writes it by itself
// ("timestamp:…\tfile:…\thashed"), and since the comment is signed, it binds the package to
// the version and target the manifest announces.
Status check_trusted_comment(const MinisignSignature& sig, const std::string& package_name) {
    // Call this only after the signature check, which is what makes the comment trustworthy. Whole
    // fields are compared, so "file:a.zip.old" does not pass for "file:a.zip".
    std::string_view comment = sig.trusted_comment;
    std::string wanted = "file:" + package_name;
    std::size_t start = 0;
    while (start <= comment.size()) {
        std::size_t end = comment.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = comment.size();
        if (comment.substr(start, end - start) == wanted) return {};
        start = end + 1;
    }
    return fail(AppError::other("la firma non è del pacchetto " + package_name +
                                " (commento fidato: \"" + sig.trusted_comment + "\")"));
}

}  // namespace

std::string_view platform_target() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
#error "platform target not defined for this processor"
#endif
}

UpdaterSettings builtin_updater_settings() {
    return {env_or("TARVOMELIN_UPDATE_URL", kBuiltinEndpoint),
            env_or("TARVOMELIN_UPDATE_PUBKEY", kBuiltinPubkey), TARVOMELIN_VERSION,
            std::string(platform_target())};
}

Result<Updater> make_updater(const UpdaterSettings& settings) {
    if (settings.endpoint.empty())
        return fail(AppError::other("manca l'indirizzo degli aggiornamenti"));
    std::string url = settings.endpoint;
    // Replaced before the address check, so that the check, the origin and the later fetch all see
    // the final address.
    replace_all(url, "{{target}}", settings.target);
    if (!allowed_address(url))
        return fail(AppError::other("l'indirizzo degli aggiornamenti deve essere https: " + url));
    auto key = parse_minisign_public_key(settings.pubkey);
    if (!key) return fail(key.error());
    auto current = parse_semver(settings.version);
    if (!current)
        return fail(AppError::other("versione del programma non valida: " + settings.version));
    return Updater{url, origin_of(url), *key, *current, settings.target};
}

Result<UpdateManifest> parse_update_manifest(std::string_view text) {
    auto parsed = parse_json(text);
    if (!parsed) return fail(AppError::other("manifesto non leggibile: " + parsed.error().message));
    const Json& doc = *parsed;
    if (!doc.is_object())
        return fail(AppError::other("manifesto non leggibile: atteso un oggetto"));
    // A missing key, a value that is not text and an empty text all give the same error.
    auto text_field = [&doc](const char* key) -> Result<std::string> {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
            return fail(AppError::other(std::string("manifesto non leggibile: manca il testo \"") +
                                        key + "\""));
        return it->get<std::string>();
    };
    UpdateManifest manifest;
    manifest.version = TRY(text_field("version"));
    // The strict form also protects the file name built from this text later: it allows only ASCII
    // letters, digits, '.', '-' and '+', so no '/' can lead out of the staging folder.
    auto semver = parse_semver(manifest.version);
    if (!semver)
        return fail(AppError::other("manifesto non leggibile: versione \"" + manifest.version +
                                    "\" non in forma semantica (es. 1.2.0)"));
    manifest.semver = std::move(*semver);
    manifest.url = TRY(text_field("url"));
    // Loopback http still passes here, because this function does not know where the manifest came
    // from; check_for_update applies the narrower rule.
    if (!allowed_address(manifest.url))
        return fail(AppError::other("manifesto non leggibile: indirizzo del pacchetto non https: " +
                                    manifest.url));
    manifest.signature = TRY(text_field("signature"));
    // An empty text is accepted for the notes, unlike the required fields.
    if (auto it = doc.find("notes"); it != doc.end() && !it->is_null()) {
        if (!it->is_string())
            return fail(AppError::other("manifesto non leggibile: \"notes\" deve essere un testo"));
        manifest.notes = it->get<std::string>();
    }
    return manifest;
}

Result<std::optional<UpdateOffer>> check_for_update(const Updater& updater) {
    std::string text = TRY(http_fetch_text(updater.manifest_url, kMaxManifestBytes));
    UpdateManifest manifest = TRY(parse_update_manifest(text));
    // Plain http is only for a server on this machine, and only when the manifest itself came
    // from there: a manifest from the real server never sends the download elsewhere in clear.
    if (!manifest.url.starts_with("https://") && !is_loopback_http(updater.manifest_url))
        return fail(AppError::other("manifesto non leggibile: indirizzo del pacchetto non https: " +
                                    manifest.url));
    // Equal versions give no offer either, and build data does not count: "1.2.0+5" is not newer
    // than "1.2.0".
    if (compare_semver(manifest.semver, updater.current) <= 0) return std::optional<UpdateOffer>();
    // Built before the manifest is moved into the offer, since it needs the version text. It uses
    // the endpoint's origin, not the package address in the manifest.
    std::string page =
        updater.origin + "/app/Tarvomelin-" + manifest.version + "-" + updater.target + ".zip";
    return std::optional<UpdateOffer>(UpdateOffer{std::move(manifest), std::move(page)});
}

Status install_update(const Updater& updater, const UpdateOffer& offer, const fs::path& program_dir,
                      const DownloadProgress& progress) {
    // The signature is read before anything is downloaded, and the folder tried before the
    // download, so that neither fault costs the user a download.
    auto signature_file = base64_decode(offer.manifest.signature);
    if (!signature_file) return fail(AppError::other("la firma del manifesto non è in Base64"));
    MinisignSignature signature = TRY(parse_minisign_signature(*signature_file));
    // The name comes from the announced version and this target, not from the download address, so
    // the signed comment is tested against what was offered.
    std::string package_name =
        "Tarvomelin-" + offer.manifest.version + "-" + updater.target + ".zip";
    // A local object, so each return below removes the package, the extracted files and the
    // backups. It must outlive the installation, whose rollback needs those backups.
    StagingFolder staging = TRY(StagingFolder::create(program_dir));

    fs::path package = staging.path() / package_name;
    TRY(http_download_file(offer.manifest.url, package, kMaxPackageBytes, progress));
    // The verification comes before the comment is used and before the archive is opened as a ZIP.
    TRY(verify_minisign_file(updater.key, signature, package, kMaxPackageBytes));
    TRY(check_trusted_comment(signature, package_name));
    return install_update_package(package, program_dir, staging.path());
}
