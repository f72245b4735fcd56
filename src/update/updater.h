// The program's self-update: the manifest on the download server, the comparison with the
// running version, and the download, check and installation of the package.
//
// Owns: the updater's settings (address and trusted key, built in, replaceable only through the
// environment) and the update flow.
// Guarantees: (1) an update is offered only when the manifest's version, in strict semantic-
// version form, is newer than the program's; (2) nothing of a package is extracted before its
// minisign signature has been verified over the whole archive with the trusted key, and before
// its signed trusted comment names the package of exactly that version and target
// ("file:Tarvomelin-<version>-<target>.zip"), so an old signed package cannot be served as a new
// one; (3) the package is downloaded into a staging folder inside the program folder, which is
// removed on every path; (4) the program folder is left as it was on any failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/app_error.h"
#include "update/http_download.h"
#include "update/minisign.h"
#include "update/semver.h"

// The updater's settings, part of the program's fixed configuration.
struct UpdaterSettings {
    std::string endpoint;  // manifest address; "{{target}}" stands for the platform target
    std::string pubkey;    // Base64 of the two-line minisign public-key file (152 characters)
    std::string version;   // the running program's version
    std::string target;    // "linux-x86_64", "linux-aarch64"
};

// The built-in settings, with the address and the key replaced by TARVOMELIN_UPDATE_URL and
// TARVOMELIN_UPDATE_PUBKEY when those are set (the tests' loopback server and test key).
UpdaterSettings builtin_updater_settings();

// The platform target of this build.
std::string_view platform_target();

struct Updater {
    std::string manifest_url;
    std::string origin;  // scheme, host and port of the endpoint: the download server
    MinisignPublicKey key;
    Semver current;
    std::string target;
};

// Checks the settings: the endpoint must be an https address (or http on the loopback
// interface), the key a minisign public key, the version a semantic version.
Result<Updater> make_updater(const UpdaterSettings& settings);

// The manifest as the server writes it: {"version", "notes", "url", "signature"}; `signature` is
// the Base64 of the ".minisig" file of the package.
struct UpdateManifest {
    std::string version;
    Semver semver;
    std::optional<std::string> notes;
    std::string url;
    std::string signature;
};

// Reads a manifest; unknown keys are ignored; `notes` may be missing or null.
Result<UpdateManifest> parse_update_manifest(std::string_view text);

struct UpdateOffer {
    UpdateManifest manifest;
    std::string download_page;  // manual download: <origin>/app/Tarvomelin-<version>-<target>.zip
};

// Fetches the manifest. None when it announces no newer version; fails when it cannot be
// fetched or read.
Result<std::optional<UpdateOffer>> check_for_update(const Updater& updater);

// The largest manifest and package accepted.
inline constexpr std::uint64_t kMaxManifestBytes = 1u << 20;
inline constexpr std::uint64_t kMaxPackageBytes = 1ull << 30;

// Downloads the offered package into a staging folder inside `program_dir` (an unwritable
// folder fails before the download), verifies it (guarantee 2) and installs it over
// `program_dir`. `progress` is called for every block received.
Status install_update(const Updater& updater, const UpdateOffer& offer,
                      const std::filesystem::path& program_dir, const DownloadProgress& progress);
