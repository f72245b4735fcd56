// The self-update: versions, manifests, minisign signatures made here with a key pair of the
// test's own, package checks and the replacement of the program's files, and the two commands
// end to end against an HTTP server on 127.0.0.1.
#include "update/updater.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "ipc/dispatch.h"
#include "db_test_support.h"
#include "file_test_support.h"
#include "ipc/app.h"
#include "update/package_install.h"

namespace fs = std::filesystem;

namespace {

using filetest::read_file;
using filetest::write_file;

// ---------------------------------------------------------------------------------------------
// Keys and signatures in minisign's own formats.

std::string base64(std::string_view bytes) {
    // The length libsodium reports includes the terminating NUL: 3 bytes encode to 4 characters
    // but need a buffer of 5. The string is therefore one byte too long until the resize below.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// An Ed25519 key pair with a random key id, able to write the public-key and signature texts the
// updater parses. The id is not derived from the key, so a test can copy it onto another pair and
// get a signature whose id matches while its secret key does not.
struct TestKey {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    std::string id;  // 8 bytes

    TestKey() {
        // sodium_init returns 0 the first time and 1 when the library is already initialised; both
        // are fine, since several keys are made in one process. It has to run before the key and
        // the random id are drawn.
        EXPECT_EQ(sodium_init() >= 0, true);
        crypto_sign_keypair(pk, sk);
        id.resize(8);
        randombytes_buf(id.data(), id.size());
    }

    // The Base64 text of the two-line public-key file, as the settings hold it.
    std::string public_setting() const {
        // The inner line holds 2 algorithm letters, 8 id bytes and 32 key bytes, 42 in all. It is
        // encoded once as a line of the key file, and the file as a whole is then encoded again.
        std::string raw = "Ed" + id + std::string(reinterpret_cast<const char*>(pk), sizeof pk);
        return base64("untrusted comment: minisign public key\n" + base64(raw) + "\n");
    }

    // Returns the 64 raw signature bytes without the message. They may include NUL bytes, so the
    // string is built from pointer and length.
    std::string sign_detached(std::string_view message) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), sk);
        return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
    }

    // A ".minisig" file over `data`: prehashed ("ED") or not ("Ed").
    std::string signature_file(std::string_view data, const std::string& trusted,
                               bool prehashed = true) const {
        std::string signature;
        // In the prehashed form the signature covers the 64-byte BLAKE2b digest of the data, not
        // the data itself. The digest length and the absent hash key are part of the format:
        // another length would give another digest and the verification would fail.
        if (prehashed) {
            unsigned char digest[crypto_generichash_BYTES_MAX];
            crypto_generichash(digest, sizeof digest,
                               reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                               nullptr, 0);
            signature =
                sign_detached(std::string_view(reinterpret_cast<char*>(digest), sizeof digest));
        } else {
            signature = sign_detached(data);
        }
        // The second signature covers the 64 signature bytes followed by the trusted comment,
        // without its "trusted comment: " label. This ties the comment to that one signature, so
        // an edited comment fails even when the data is unchanged.
        std::string global = sign_detached(signature + trusted);
        // The order of the four lines is fixed by the format. The second one encodes 2 + 8 + 64 =
        // 74 bytes, and its first two letters tell the reader whether to hash the data before
        // verifying.
        return "untrusted comment: signature from minisign secret key\n" +
               base64((prehashed ? "ED" : "Ed") + id + signature) +
               "\ntrusted comment: " + trusted + "\n" + base64(global) + "\n";
    }
};

// Builds a trusted comment with tab-separated fields, as minisign does by default. The installer
// compares the file name in it with the offered version, so passing a version other than the
// published one makes a genuine signature that belongs to a different package.
std::string trusted_for(const std::string& version) {
    return "timestamp:1767225600\tfile:Tarvomelin-" + version + "-" +
           std::string(platform_target()) + ".zip\thashed";
}

// ---------------------------------------------------------------------------------------------
// ZIP packages.

struct ZipItem {
    // Stored as given, so a case can hold a name such as "../fuori" that an ordinary packing tool
    // would avoid.
    std::string name;
    std::string content;
    // The file type bits matter as much as the permissions: S_IFLNK or S_IFIFO here is what turns
    // an entry into a link or a pipe for the package check.
    std::uint32_t mode = S_IFREG | 0644;  // UNIX mode with its file type
};

// Writes the items in the given order, without checking their names or types. It returns void
// because the ASSERT macros leave the function with a plain return; a failure is recorded, but the
// caller goes on.
void make_zip(const fs::path& path, const std::vector<ZipItem>& items) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ZipItem& item : items) {
        zip_int64_t index;
        // A folder entry has no data, so it takes no source. Its name in the archive ends with a
        // slash.
        if (S_ISDIR(item.mode)) {
            index = zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // An empty buffer is never handed to libzip, which would not free it.
            char* copy = nullptr;
            // The last argument of zip_source_buffer hands the copy to libzip, which releases it
            // with free; that is why it comes from malloc and not from new. The data is read only
            // when the archive is closed, so the buffer has to live until then.
            if (!item.content.empty()) {
                copy = static_cast<char*>(std::malloc(item.content.size()));
                std::memcpy(copy, item.content.data(), item.content.size());
            }
            zip_source_t* source =
                zip_source_buffer(archive, copy, item.content.size(), copy != nullptr);
            index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            // A source the archive did not take is still the caller's.
            if (index < 0) zip_source_free(source);
        }
        ASSERT_GE(index, 0) << item.name << ": " << zip_strerror(archive);
        // A ZIP made on UNIX keeps the mode in the upper 16 bits of the external attributes. For
        // example S_IFREG | 0755 is 0x81ED and is stored as 0x81ED0000. Without this call the
        // entry would not carry the mode the item asks for.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, item.mode << 16);
    }
    // The entries are only queued up to here; closing compresses them and writes the file, so
    // errors in writing show up at this point.
    ASSERT_EQ(zip_close(archive), 0);
}

// Gives the package as bytes, because the signature and the server route both need the content and
// not a path.
std::string zip_bytes(const std::vector<ZipItem>& items) {
    dbtest::TempDir dir;
    make_zip(dir / "p.zip", items);
    return read_file(dir / "p.zip");
}

const std::vector<ZipItem> kGoodPackage = {
    {"tarvomelin", "#!/bin/sh\necho nuovo\n", S_IFREG | 0755},
    {"risorse/", "", S_IFDIR | 0755},
    {"risorse/Tarvomelin-manuale-utente.pdf", "manuale nuovo"},
    {"seed/tarvomelin.seed.sqlite", "seme nuovo"},
};

// ---------------------------------------------------------------------------------------------
// The download server on 127.0.0.1.

struct DownloadRoute {
    // Sent as it is, whether it is a package, a manifest or deliberate nonsense.
    std::string body;
    bool chunked = false;  // no Content-Length
};

// An HTTP server on its own thread that answers from a table of paths. Tests may replace a route
// between two commands, so the table is guarded by a mutex shared by the handler and set. A path
// not in the table gives 404, which the missing-package case relies on.
class UpdateServer {
  public:
    UpdateServer() {
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            auto it = routes_.find(req.path);
            if (it == routes_.end()) {
                res.status = 404;
                return;
            }
            // The body is copied into shared ownership because the chunked provider runs after
            // this handler has returned and dropped the lock. By then set may have replaced the
            // route, and a reference into the table would no longer be good.
            auto body = std::make_shared<std::string>(it->second.body);
            if (!it->second.chunked) {
                res.set_content(*body, "application/octet-stream");
                return;
            }
            res.set_chunked_content_provider(
                "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
                    // Each call sends at most 4096 bytes from the given offset: a body of 10000
                    // bytes leaves as 4096, 4096 and 1808. The call that reaches the end reports
                    // done, without which the response would not finish.
                    std::size_t n = std::min<std::size_t>(4096, body->size() - offset);
                    sink.write(body->data() + offset, n);
                    if (offset + n == body->size()) sink.done();
                    return true;
                });
        });
        // The port is chosen by the system and bound before the thread starts, so url gives the
        // right address as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~UpdateServer() {
        // The order matters: the thread stays inside the listening loop until stop ends it, so
        // joining first would wait forever. Leaving out the join would end the process when the
        // thread object is destroyed.
        server_.stop();
        thread_.join();
    }
    // Adds a route or replaces the one already there, so publishing again for the same target
    // changes what the next command sees.
    void set(const std::string& path, DownloadRoute route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    std::mutex mutex_;
    std::map<std::string, DownloadRoute> routes_;
    int port_ = 0;
    std::thread thread_;
};

// A port on 127.0.0.1 on which nothing listens: "no network" for the client.
int closed_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, which asks the system for a free one; getsockname then writes the
    // chosen number back into this same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);  // bound, never listened to, and closed: connections are refused
    return ntohs(address.sin_port);
}

// Publishes a manifest for `version` whose package is `package`, signed by `key` with `trusted`.
void publish(UpdateServer& server, const TestKey& key, const std::string& version,
             const std::string& package, const std::string& trusted, bool chunked = false,
             const char* notes = "Correzioni e migliorie.") {
    // The path has the same file name that trusted_for writes into the comment. Calling publish
    // with one version and a comment for another therefore makes the two disagree.
    std::string zip_path =
        "/app/Tarvomelin-" + version + "-" + std::string(platform_target()) + ".zip";
    server.set(zip_path, {package, chunked});
    // The signature key holds the whole multi-line .minisig text, encoded once more in Base64. A
    // null notes pointer is written as a JSON null, not left out.
    Json manifest = {{"version", version},
                     {"notes", notes ? Json(notes) : Json(nullptr)},
                     {"url", server.url(zip_path)},
                     {"signature", base64(key.signature_file(package, trusted))}};
    // This is the path that endpoint_of gives once its placeholder is replaced by the platform
    // target; the two must be changed together.
    server.set("/app/aggiornamenti-" + std::string(platform_target()) + ".json", {manifest.dump()});
}

// ---------------------------------------------------------------------------------------------
// The commands, dispatched as the fronts do, with the events they send.

struct Dispatched {
    Answer answer;
    std::vector<Json> events;
};

// An App with just what the update commands need here: a program folder, the updater settings and
// a place for events. The event callback keeps a pointer to this object, so a rig must stay where
// it was built and not be copied or moved.
struct CommandRig {
    dbtest::TempDir dir;
    App app;
    std::mutex mutex;
    std::vector<Json> events;

    CommandRig(const std::string& endpoint, const std::string& pubkey) {
        app.paths.program_dir = dir / "programma";
        fs::create_directories(app.paths.program_dir);
        // The installed version is 1.1.3, against which the tests choose theirs: 1.2.0 is an
        // update, while 1.1.2 and 1.1.3-rc.1 are not.
        app.updater = {endpoint, pubkey, "1.1.3", std::string(platform_target())};
        app.emit_event = [this](std::string_view name, const Json& payload) {
            // The command may send events from another thread than the one waiting in run, so both
            // sides take this mutex.
            std::lock_guard lock(mutex);
            events.push_back(Json{{"name", std::string(name)}, {"payload", payload}});
        };
    }

    // Turns the callback style of dispatch_command into a blocking call: the callback fulfils a
    // promise and this function waits on its future. The body of the answer is left as text for
    // the test to compare or parse.
    Dispatched run(const char* command) {
        // Shared ownership keeps the promise alive as long as the callback and lets the callback
        // be copied, which a promise itself cannot be.
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        EXPECT_TRUE(dispatch_command(app, command, Json::object(),
                                     [promise](Answer a) { promise->set_value(std::move(a)); }));
        EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        Dispatched out{future.get(), {}};
        std::lock_guard lock(mutex);
        // The events are taken and the list is emptied, so that a result holds the events of its
        // own command and not those of an earlier run on the same rig.
        out.events = events;
        events.clear();
        return out;
    }
};

// The placeholder stays in the text on purpose: filling in the platform target is the updater's
// work, and the request reaches a route only if it does so.
std::string endpoint_of(const UpdateServer& server) {
    return server.url("/app/aggiornamenti-{{target}}.json");
}

// ---------------------------------------------------------------------------------------------

TEST(Semver, AcceptsOnlyTheStrictForm) {
    // A hyphen is an ordinary character inside a pre-release identifier, so "x-y-z" and "--" are
    // accepted, and a lone 0 is a valid number there.
    for (const char* good : {"0.0.0", "1.2.3", "10.20.30", "1.2.3-alpha.1", "1.0.0-0.3.7",
                             "1.0.0-x-y-z.--", "1.0.0+build.5", "1.0.0-rc.1+sha.abc"})
        EXPECT_TRUE(parse_semver(good).has_value()) << good;
    // Leading zeros are refused in the three numbers and in numeric pre-release identifiers alike,
    // and so are empty identifiers, as in "a..b". The last number exceeds the largest 64-bit
    // value, 18446744073709551615, and must be refused, not wrapped round to a small version.
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.03",
                            "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+", " 1.2.3", "1.2.3 ",
                            "1.2.x", "-1.2.3", "1.2.3-é", "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_semver(bad).has_value()) << "accepted: \"" << bad << "\"";
}

TEST(Semver, OrdersByPrecedence) {
    // Each version is below the next one.
    const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                               "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                               "1.1.3",       "1.2.0",         "1.10.0",
                               "2.0.0"};
    // Each neighbouring pair is compared both ways, so a comparison that is right in one direction
    // alone fails. The list has the cases where text order would mislead: beta.2 comes before
    // beta.11, and 1.2.0 before 1.10.0. Numeric identifiers rank below words, and a pre-release
    // ranks below its release.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        auto a = parse_semver(ascending[i]), b = parse_semver(ascending[i + 1]);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(compare_semver(*a, *b) < 0) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_TRUE(compare_semver(*b, *a) > 0) << ascending[i + 1] << " > " << ascending[i];
    }
    EXPECT_TRUE(compare_semver(*parse_semver("1.2.0+a"), *parse_semver("1.2.0+b")) == 0)
        << "build data never counts";
}

TEST(Minisign, VerifiesBothSignatureFormsOverTheWholeFile) {
    TestKey key;
    auto pub = parse_minisign_public_key(key.public_setting());
    ASSERT_TRUE(pub) << pub.error().cause;
    const std::string data = "contenuto del pacchetto";
    // The flag is read back from the algorithm letters, and verification uses it to decide whether
    // to hash the data first. Both forms go through the same calls.
    for (bool prehashed : {true, false}) {
        auto sig = parse_minisign_signature(key.signature_file(data, "commento", prehashed));
        ASSERT_TRUE(sig) << sig.error().cause;
        EXPECT_EQ(sig->prehashed, prehashed);
        EXPECT_TRUE(verify_minisign_bytes(*pub, *sig, data)) << "prehashed " << prehashed;
        // One added blank is enough to fail, which shows that the end of the data is covered too.
        auto changed = verify_minisign_bytes(*pub, *sig, data + " ");
        ASSERT_FALSE(changed);
        EXPECT_EQ(changed.error().cause,
                  "la firma del pacchetto non corrisponde alla chiave pubblica");
    }
}

TEST(Minisign, RefusesAnotherKeyAndAnAlteredTrustedComment) {
    TestKey key, other;
    auto pub = *parse_minisign_public_key(key.public_setting());
    const std::string data = "pacchetto";

    // Parsing succeeds because the parser knows nothing of the expected key; the key id is
    // compared at verification, which can then name the different key as the cause.
    auto foreign = *parse_minisign_signature(other.signature_file(data, "c"));
    auto refused = verify_minisign_bytes(pub, foreign, data);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().cause.starts_with("il pacchetto è firmato con un'altra chiave"))
        << refused.error().cause;

    // Same key id, another secret key: the key id alone proves nothing.
    other.id = key.id;
    auto forged = *parse_minisign_signature(other.signature_file(data, "c"));
    EXPECT_FALSE(verify_minisign_bytes(pub, forged, data));

    std::string file = key.signature_file(data, trusted_for("1.1.9"));
    // Five characters replace five others in the comment, and the signature over the data stays
    // valid. The failure can only come from the second signature, and so it has its own message.
    std::string moved = file;
    moved.replace(moved.find("1.1.9"), 5, "1.2.0");
    auto altered = verify_minisign_bytes(pub, *parse_minisign_signature(moved), data);
    ASSERT_FALSE(altered);
    EXPECT_EQ(altered.error().cause, "la firma del commento fidato non è valida");
}

// The formats as the minisign tool itself writes them: its key file, its prehashed signature and
// the "file:" field of its default trusted comment, on which the package check relies.
TEST(Minisign, AcceptsWhatTheMinisignToolWrites) {
    if (std::system("command -v minisign >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the minisign tool is not installed (scripts/install-deps installs it)";
    dbtest::TempDir dir;
    // The package is named as a release is, because minisign copies the base name of the signed
    // file into its default trusted comment.
    const fs::path package = dir / ("Tarvomelin-1.2.0-" + std::string(platform_target()) + ".zip");
    write_file(package, zip_bytes(kGoodPackage));
    const std::string quiet = " >/dev/null 2>&1";
    // The -W option makes a key without a password; otherwise the tool would stop to ask for one.
    // Its output is discarded and the exit status alone is checked.
    ASSERT_EQ(std::system(("minisign -G -W -p " + (dir / "k.pub").string() + " -s " +
                           (dir / "k.sec").string() + quiet)
                              .c_str()),
              0);
    ASSERT_EQ(std::system(
                  ("minisign -S -s " + (dir / "k.sec").string() + " -m " + package.string() + quiet)
                      .c_str()),
              0);
    // The tool writes the key as a two-line file, while the parser takes the Base64 of that whole
    // text, hence the extra encoding. The signature file is parsed just as it is on disk.
    auto key = parse_minisign_public_key(base64(read_file(dir / "k.pub")));
    ASSERT_TRUE(key) << key.error().cause;
    auto sig = parse_minisign_signature(read_file(package.string() + ".minisig"));
    ASSERT_TRUE(sig) << sig.error().cause;
    EXPECT_TRUE(sig->prehashed);
    EXPECT_TRUE(verify_minisign_file(*key, *sig, package, kMaxPackageBytes));
    // The tabs on both sides make this a match of the whole field, so a longer file name that
    // merely contains the package name would not pass.
    EXPECT_NE(sig->trusted_comment.find("\tfile:" + package.filename().string() + "\t"),
              std::string::npos)
        << sig->trusted_comment;
    write_file(package, "altro");
    EXPECT_FALSE(verify_minisign_file(*key, *sig, package, kMaxPackageBytes));
}

TEST(Minisign, RefusesMalformedKeysAndSignatures) {
    TestKey key;
    // The three keys fail at different depths: the outer text is not Base64, the decoded file has
    // a single line, and the inner data is 10 bytes long, the letters and an id with no key after
    // them.
    for (std::string bad : {std::string("non base64!"), base64("una riga sola\n"),
                            base64("untrusted comment: x\n" + base64("Ed12345678") + "\n")})
        EXPECT_FALSE(parse_minisign_public_key(bad)) << bad;
    std::string good = key.signature_file("x", "c");
    EXPECT_TRUE(parse_minisign_signature(good));
    // The search runs from the end because "untrusted comment" on the first line also contains
    // these words. The cut leaves the first two lines and part of no other, so the trusted comment
    // and its signature are missing.
    EXPECT_FALSE(parse_minisign_signature(good.substr(0, good.rfind("trusted comment"))));
    std::string other_algorithm = good;
    // The replacement encodes 2 + 8 + 64 = 74 bytes, the same size as the real line, so it covers
    // that line exactly. With the size right, the unknown algorithm letters are what the parser
    // has to refuse.
    std::string line = base64("Xx" + key.id + std::string(64, 'a'));
    other_algorithm.replace(good.find('\n') + 1, line.size(), line);
    EXPECT_FALSE(parse_minisign_signature(other_algorithm));
}

TEST(Manifest, ReadsTheFourKeysAndRefusesWhatIsNotSafeOrClear) {
    // Notes given as null count as absent, and an unknown key such as "extra" is ignored, so the
    // manifest can gain keys without breaking this reader.
    auto ok = parse_update_manifest(
        R"({"version":"1.2.0","notes":null,"url":"https://d.example/p.zip","signature":"x","extra":1})");
    ASSERT_TRUE(ok) << ok.error().cause;
    EXPECT_EQ(ok->version, "1.2.0");
    EXPECT_FALSE(ok->notes.has_value());
    // Plain http is accepted for the loopback address, which the tests with a local server depend
    // on; for another host the table below expects a refusal.
    EXPECT_TRUE(parse_update_manifest(
        R"({"version":"1.2.0","url":"http://127.0.0.1:9/p.zip","signature":"x"})"));

    // Besides missing keys and wrong types, the table has a manifest with "version" given twice:
    // it must be refused, since picking either value would hide the contradiction.
    struct Case {
        const char* json;
        const char* cause_part;
    } cases[] = {
        {R"({"version":"v1.2.0","url":"https://d/p","signature":"x"})", "non in forma semantica"},
        {R"({"version":"1.2","url":"https://d/p","signature":"x"})", "non in forma semantica"},
        {R"({"url":"https://d/p","signature":"x"})", "\"version\""},
        {R"({"version":"1.2.0","signature":"x"})", "\"url\""},
        {R"({"version":"1.2.0","url":"https://d/p"})", "\"signature\""},
        {R"({"version":"1.2.0","url":"http://d.example/p","signature":"x"})", "non https"},
        {R"({"version":"1.2.0","url":"file:///tmp/p","signature":"x"})", "non https"},
        {R"({"version":"1.2.0","url":"https://d/p","signature":"x","notes":3})", "\"notes\""},
        {R"({"version":"1.2.0","version":"9.0.0","url":"https://d/p","signature":"x"})", "version"},
        {R"([1,2])", "atteso un oggetto"},
        {R"(<html>)", "manifesto non leggibile"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_update_manifest(c.json);
        ASSERT_FALSE(parsed) << c.json;
        EXPECT_NE(parsed.error().cause.find(c.cause_part), std::string::npos)
            << c.json << "\n  got: " << parsed.error().cause
            << "\n  wanted a part: " << c.cause_part;
    }
}

// Each case appends one bad entry to a good package and expects the whole package to be refused,
// with the program folder as it was. Checks on the package alone follow: a missing program, a file
// that is no ZIP and a size limit.
TEST(Package, RefusesUnsafeEntriesBeforeExtractingAnything) {
    dbtest::TempDir dir;
    struct Case {
        // Added after the good entries. In the last case the names differ only by the closing
        // slash: two distinct names for a ZIP, but one path on disk, so the check has to compare
        // them without it.
        std::vector<ZipItem> extra;
        const char* cause_part;
    } cases[] = {
        {{{"../fuori", "x"}}, "nome di voce non ammesso"},
        {{{"risorse/../../fuori", "x"}}, "nome di voce non ammesso"},
        {{{"/etc/fuori", "x"}}, "nome di voce non ammesso"},
        {{{"risorse\\..\\fuori", "x"}}, "nome di voce non ammesso"},
        {{{"./tarvomelin2", "x"}}, "nome di voce non ammesso"},
        {{{"risorse//doppio", "x"}}, "nome di voce non ammesso"},
        {{{"collegamento", "/etc/passwd", S_IFLNK | 0777}}, "è un collegamento"},
        {{{"fifo", "", S_IFIFO | 0644}}, "non è un file ordinario"},
        {{{"seed/tarvomelin.seed.sqlite/", "", S_IFDIR | 0755}}, "compare due volte"},
    };
    for (const Case& c : cases) {
        std::vector<ZipItem> items = kGoodPackage;
        items.insert(items.end(), c.extra.begin(), c.extra.end());
        make_zip(dir / "p.zip", items);
        // The position in the table names a fresh program folder, so nothing left by one case can
        // affect the next.
        fs::path program = dir / ("programma-" + std::to_string(&c - cases));
        write_file(program / "tarvomelin", "vecchio");
        auto installed = install_update_package(dir / "p.zip", program, program / ".staging");
        ASSERT_FALSE(installed) << c.extra[0].name;
        EXPECT_NE(installed.error().cause.find(c.cause_part), std::string::npos)
            << c.extra[0].name << "\n  got: " << installed.error().cause;
        EXPECT_EQ(read_file(program / "tarvomelin"), "vecchio");
        // The good entries come first in the archive. An installer that checked and extracted
        // entry by entry would already have created this folder before reaching the bad one.
        EXPECT_FALSE(fs::exists(program / "risorse")) << "nothing extracted";
        // This is where "../fuori" would land if it were resolved from the program folder.
        EXPECT_FALSE(fs::exists(dir / "fuori"));
    }

    // A well-formed archive with harmless names is still refused when the program itself is not in
    // it.
    make_zip(dir / "p.zip", {{"altro", "x"}});
    auto no_program = check_update_package(dir / "p.zip");
    ASSERT_FALSE(no_program);
    EXPECT_EQ(no_program.error().cause,
              "pacchetto rifiutato: non contiene il programma \"tarvomelin\"");

    // The text begins with the letters of a ZIP header but has no archive structure behind them,
    // so the content has to be opened and not judged by its first bytes.
    write_file(dir / "non-zip.zip", "PK non davvero");
    EXPECT_FALSE(check_update_package(dir / "non-zip.zip"));

    make_zip(dir / "p.zip", kGoodPackage);
    // The entry limit is far from reached with four entries; the byte limit is what refuses the
    // package, as the program script alone has 21 bytes against the 10 allowed.
    auto limited = check_update_package(dir / "p.zip", {.max_entries = 100, .max_total_bytes = 10});
    ASSERT_FALSE(limited);
    EXPECT_NE(limited.error().cause.find("il contenuto supera"), std::string::npos);
}

TEST(Package, ReplacesTheProgramFilesByRenameAndLeavesOthers) {
    dbtest::TempDir dir;
    fs::path program = dir / "programma";
    write_file(program / "tarvomelin", "vecchio programma");
    write_file(program / "risorse/Tarvomelin-manuale-utente.pdf", "manuale vecchio");
    // A file that the package does not contain, placed in a folder that it does, so that replacing
    // the folder as a whole would lose it.
    write_file(program / "risorse/mio-file.txt", "dell'utente");
    make_zip(dir / "p.zip", kGoodPackage);

    // A reader that has the old program open keeps reading the old file: it is replaced, never
    // rewritten in place.
    std::ifstream open_before(program / "tarvomelin", std::ios::binary);
    // Renaming a new file over the old name leaves the old data reachable through handles already
    // open, so the stream opened above still reads the former content after the installation.
    ASSERT_TRUE(install_update_package(dir / "p.zip", program, program / ".staging"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(open_before), {}), "vecchio programma");

    EXPECT_EQ(read_file(program / "tarvomelin"), "#!/bin/sh\necho nuovo\n");
    // The execute permission follows the modes stored in the ZIP: 0755 for the program, 0644 for
    // the manual. Losing it would leave a new program that cannot be started.
    EXPECT_NE(fs::status(program / "tarvomelin").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_EQ(fs::status(program / "risorse/Tarvomelin-manuale-utente.pdf").permissions() &
                  fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_EQ(read_file(program / "risorse/Tarvomelin-manuale-utente.pdf"), "manuale nuovo");
    EXPECT_EQ(read_file(program / "seed/tarvomelin.seed.sqlite"), "seme nuovo");
    EXPECT_EQ(read_file(program / "risorse/mio-file.txt"), "dell'utente");
}

TEST(Package, PutsBackWhatItReplacedWhenAReplacementFails) {
    dbtest::TempDir dir;
    fs::path program = dir / "programma";
    write_file(program / "tarvomelin", "vecchio programma");
    write_file(program / "risorse/Tarvomelin-manuale-utente.pdf", "manuale vecchio");
    // Where the package has a file, the folder has a folder: the last replacement fails.
    fs::create_directories(program / "seed/tarvomelin.seed.sqlite");
    make_zip(dir / "p.zip", kGoodPackage);
    // The blocked file is the last entry of kGoodPackage, after the program and the manual. Both
    // must hold their old content afterwards, so a failure late in the replacement does not leave
    // a mix of old and new files.
    auto installed = install_update_package(dir / "p.zip", program, program / ".staging");
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().cause.find("al suo posto c'è una cartella"), std::string::npos)
        << installed.error().cause;
    EXPECT_EQ(read_file(program / "tarvomelin"), "vecchio programma");
    EXPECT_EQ(read_file(program / "risorse/Tarvomelin-manuale-utente.pdf"), "manuale vecchio");
}

// One rig and one server serve the first half, with the manifest republished between commands. The
// order of outcomes is an offer, an offer without notes, nothing newer, an unreadable manifest, no
// server, and lastly settings that cannot be used.
TEST(UpdateCommands, CheckAnswersTheOfferOrNullAndFailsWithoutTheServer) {
    TestKey key;
    UpdateServer server;
    CommandRig rig(endpoint_of(server), key.public_setting());
    std::string package = zip_bytes(kGoodPackage);

    publish(server, key, "1.2.0", package, trusted_for("1.2.0"));
    Dispatched newer = rig.run("check_app_update");
    ASSERT_TRUE(newer.answer.ok) << newer.answer.body;
    Json offer = Json::parse(newer.answer.body);
    EXPECT_EQ(offer["versione"], "1.2.0");
    EXPECT_EQ(offer["url"],
              server.url("/app/Tarvomelin-1.2.0-" + std::string(platform_target()) + ".zip"));
    EXPECT_EQ(offer["note"], "Correzioni e migliorie.");
    // The keys are compared in the order in which the object yields them, so a change in the order
    // of the answer fails as well as a change of name.
    EXPECT_EQ(std::vector<std::string>({"versione", "url", "note"}),
              (std::vector<std::string>{offer.begin().key(), std::next(offer.begin()).key(),
                                        std::next(offer.begin(), 2).key()}));

    publish(server, key, "1.2.0", package, trusted_for("1.2.0"), false, nullptr);
    EXPECT_EQ(Json::parse(rig.run("check_app_update").answer.body)["note"], nullptr);

    // Nothing newer is a normal outcome and not an error: the check answers null and the
    // installation answers false. "1.1.3+rebuild" equals the installed version because build data
    // does not count, and "1.1.3-rc.1" ranks below it.
    for (const char* same_or_older : {"1.1.3", "1.1.3+rebuild", "1.1.2", "1.1.3-rc.1"}) {
        publish(server, key, same_or_older, package, trusted_for(same_or_older));
        Dispatched none = rig.run("check_app_update");
        EXPECT_TRUE(none.answer.ok);
        EXPECT_EQ(none.answer.body, "null") << same_or_older;
        Dispatched nothing = rig.run("install_app_update");
        EXPECT_EQ(nothing.answer.body, "false") << same_or_older;
    }

    // The server is reached and answers normally here, but with a page in place of JSON, so the
    // cause must speak of the manifest and not of the connection.
    server.set("/app/aggiornamenti-" + std::string(platform_target()) + ".json", {"<html>"});
    Dispatched unreadable = rig.run("check_app_update");
    EXPECT_FALSE(unreadable.answer.ok);
    EXPECT_TRUE(unreadable.answer.body.starts_with(
        "errore: controllo aggiornamenti non riuscito: manifesto non leggibile"))
        << unreadable.answer.body;

    CommandRig offline(
        "http://127.0.0.1:" + std::to_string(closed_port()) + "/app/aggiornamenti-{{target}}.json",
        key.public_setting());
    for (const char* command : {"check_app_update", "install_app_update"}) {
        Dispatched failed = offline.run(command);
        EXPECT_FALSE(failed.answer.ok);
        EXPECT_TRUE(
            failed.answer.body.starts_with("errore: controllo aggiornamenti non riuscito: server "
                                           "degli aggiornamenti non raggiungibile"))
            << command << ": " << failed.answer.body;
    }

    // The endpoint works in this rig, so the key setting is the one thing that can make the
    // updater count as not configured.
    CommandRig unconfigured(endpoint_of(server), "chiave sbagliata");
    Dispatched no_key = unconfigured.run("install_app_update");
    EXPECT_TRUE(no_key.answer.body.starts_with("errore: updater non configurato: "))
        << no_key.answer.body;
    // An http endpoint outside the loopback address is treated as a wrong setting, with the same
    // message as a bad key.
    CommandRig plain_http("http://download.example/app/aggiornamenti-{{target}}.json",
                          key.public_setting());
    EXPECT_TRUE(plain_http.run("check_app_update")
                    .answer.body.starts_with("errore: updater non configurato: "));
}

TEST(UpdateCommands, InstallDownloadsWithProgressVerifiesAndReplaces) {
    TestKey key;
    UpdateServer server;
    std::vector<ZipItem> items = kGoodPackage;
    items.push_back({"risorse/grande.bin", std::string(300'000, 'x')});  // several blocks
    std::string package = zip_bytes(items);

    // One pass sends the package with a Content-Length and the other without. Each pass has its
    // own rig, because the first one leaves the new files in its program folder.
    for (bool chunked : {false, true}) {
        CommandRig rig(endpoint_of(server), key.public_setting());
        write_file(rig.app.paths.program_dir / "tarvomelin", "vecchio");
        publish(server, key, "1.2.0", package, trusted_for("1.2.0"), chunked);
        Dispatched done = rig.run("install_app_update");
        ASSERT_TRUE(done.answer.ok) << done.answer.body;
        EXPECT_EQ(done.answer.body, "true");
        EXPECT_EQ(read_file(rig.app.paths.program_dir / "tarvomelin"), "#!/bin/sh\necho nuovo\n");
        // The size on disk is that of the unpacked file, not of its compressed form in the
        // package.
        EXPECT_EQ(fs::file_size(rig.app.paths.program_dir / "risorse/grande.bin"), 300'000u);

        ASSERT_FALSE(done.events.empty());
        // Starting from zero with a strict comparison means that an event for zero bytes, or one
        // repeating the previous total, fails.
        std::uint64_t previous = 0;
        for (const Json& e : done.events) {
            EXPECT_EQ(e["name"], "aggiornamento-avanzamento");
            std::uint64_t received = e["payload"]["scaricati"].get<std::uint64_t>();
            EXPECT_GT(received, previous) << "a running total";
            previous = received;
            // Without a Content-Length the total is unknown, and the event must say so with a null
            // instead of a zero or a guess.
            if (chunked) {
                EXPECT_TRUE(e["payload"]["totale"].is_null());
            } else {
                EXPECT_EQ(e["payload"]["totale"], package.size());
            }
        }
        // The last event must account for the full package, so a progress display based on it
        // reaches the end.
        EXPECT_EQ(previous, package.size());
        // Nothing is left of the staging folder.
        for (const auto& entry : fs::directory_iterator(rig.app.paths.program_dir))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".aggiornamento"))
                << entry.path();
    }
}

// The table covers packages refused at verification, and the part after it covers a failed
// download and a folder that cannot be written. A refusal must leave the old program in place and
// nothing beside it.
TEST(UpdateCommands, InstallRefusesBadSignaturesAndOldPackagesAndChangesNothing) {
    TestKey key, stranger;
    UpdateServer server;
    std::string package = zip_bytes(kGoodPackage);
    const std::string manifest_path =
        "/app/aggiornamenti-" + std::string(platform_target()) + ".json";
    const std::string zip_path = "/app/Tarvomelin-1.2.0-" + std::string(platform_target()) + ".zip";

    struct Case {
        const char* what;
        std::string signature;  // Base64 of the .minisig file
        std::string served;     // the bytes the server sends as the package
        const char* cause_part;
    } cases[] = {
        {"another key", base64(stranger.signature_file(package, trusted_for("1.2.0"))), package,
         "il pacchetto è firmato con un'altra chiave"},
        {"altered package", base64(key.signature_file(package, trusted_for("1.2.0"))),
         package + "coda", "la firma del pacchetto non corrisponde alla chiave pubblica"},
        {"old package served as new", base64(key.signature_file(package, trusted_for("1.1.9"))),
         package, "la firma non è del pacchetto Tarvomelin-1.2.0-"},
        {"signature not in Base64", "%%%", package, "la firma del manifesto non è in Base64"},
    };
    // The case of the old package has a signature that is valid for the very bytes served; only
    // the file name in its trusted comment says 1.1.9 while the manifest offers 1.2.0. That
    // comparison is what keeps an earlier signed package from being presented as an update.
    for (const Case& c : cases) {
        CommandRig rig(endpoint_of(server), key.public_setting());
        write_file(rig.app.paths.program_dir / "tarvomelin", "vecchio");
        // The route and the manifest are set by hand because publish signs the bytes it serves,
        // whereas here the two have to disagree.
        server.set(zip_path, {c.served});
        server.set(
            manifest_path,
            {Json{{"version", "1.2.0"}, {"url", server.url(zip_path)}, {"signature", c.signature}}
                 .dump()});
        Dispatched refused = rig.run("install_app_update");
        ASSERT_FALSE(refused.answer.ok) << c.what;
        EXPECT_TRUE(refused.answer.body.starts_with("errore: aggiornamento non riuscito: "))
            << c.what << ": " << refused.answer.body;
        EXPECT_NE(refused.answer.body.find(c.cause_part), std::string::npos)
            << c.what << ": " << refused.answer.body;
        EXPECT_EQ(read_file(rig.app.paths.program_dir / "tarvomelin"), "vecchio") << c.what;
        EXPECT_FALSE(fs::exists(rig.app.paths.program_dir / "risorse")) << c.what;
        // The count of one is the old program itself, so a staging folder or a partial download
        // left behind would raise it.
        std::size_t left = std::distance(fs::directory_iterator(rig.app.paths.program_dir), {});
        EXPECT_EQ(left, 1u) << c.what << ": the staging folder is removed";
    }

    // A missing package and an unwritable program folder are reported as failed installations.
    CommandRig rig(endpoint_of(server), key.public_setting());
    // The manifest points to a path with no route, so the server answers 404 and the installation
    // ends at the download, before the signature can matter.
    server.set(manifest_path, {Json{{"version", "1.2.0"},
                                    {"url", server.url("/app/manca.zip")},
                                    {"signature", base64(key.signature_file(package, "c"))}}
                                   .dump()});
    Dispatched missing = rig.run("install_app_update");
    EXPECT_EQ(missing.answer.body.rfind(
                  "errore: aggiornamento non riuscito: il server ha risposto HTTP 404", 0),
              0u)
        << missing.answer.body;

    publish(server, key, "1.2.0", package, trusted_for("1.2.0"));
    // Kept in its own variable because the expected message names the folder, which differs
    // between root and an ordinary user.
    fs::path locked = rig.app.paths.program_dir;
    if (::geteuid() == 0) {
        locked = "/sys";  // not writable even for root
    } else {
        // Read and execute still let the folder be entered and listed, so the missing write
        // permission is what causes the refusal.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    rig.app.paths.program_dir = locked;
    Dispatched unwritable = rig.run("install_app_update");
    // Write permission is given back before the checks, so the temporary folder can be emptied
    // whatever their outcome. The path is built from the rig and not from the locked one, which
    // keeps /sys untouched when running as root.
    fs::permissions(rig.dir / "programma", fs::perms::owner_all);
    EXPECT_TRUE(unwritable.answer.body.starts_with(
        "errore: aggiornamento non riuscito: la cartella del programma " + locked.string() +
        " non è scrivibile"))
        << unwritable.answer.body;
    // An event would mean that bytes had been received, so an empty list shows that the folder is
    // checked before the package is fetched.
    EXPECT_TRUE(unwritable.events.empty()) << "refused before the download";
}

}  // namespace
