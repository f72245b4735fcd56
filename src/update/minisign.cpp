/*
 * Verifies Minisign signatures with libsodium. The public key and the signature file are first
 * parsed into fixed-size fields; the verify functions then compare key ids, choose the message
 * (the data itself or its BLAKE2b digest) and run two Ed25519 checks. The first check covers the
 * message, the second ties the trusted comment to that first signature. Each step returns at its
 * first failure, so success means that all of them passed.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "text/base64.h"

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// Called before libsodium's verification and hashing are used. call_once makes concurrent callers
// wait until the library is ready; sodium_init returns 1 when it was already initialised, so only
// a negative value is a failure.
void init_sodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) {
            // Without a working crypto library no update can be checked; this is not recoverable.
            std::fputs("libsodium non inizializzabile\n", stderr);
            std::abort();
        }
    });
}

std::string_view trim_line_end(std::string_view line) {
    // Lines are split at the line feed alone, so a CRLF file leaves a carriage return here.
    // Leading blanks are kept.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// Splits into lines, dropping the line-end characters and a final empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(trim_line_end(text.substr(start, end - start)));
        // With no line feed left this lands past the end and stops the loop. A blank line in the
        // middle still counts: "a\n\nb\n" gives three lines, which matters to the parsers' exact
        // line counts.
        start = end + 1;
    }
    return lines;
}

std::string key_id_text(const std::array<unsigned char, 8>& id) {
    // Minisign shows the id as the little-endian 64-bit number in hexadecimal.
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    // Runs from the last byte to the first: the id bytes 01 02 03 04 05 06 07 08 are shown as
    // 0807060504030201.
    for (int i = 7; i >= 0; --i) {
        text += hex[id[static_cast<std::size_t>(i)] >> 4];
        text += hex[id[static_cast<std::size_t>(i)] & 15];
    }
    return text;
}

// The "Ed"/"ED" part of a signature and the check of both signatures over `message`, which is
// the file itself or its digest.
Status verify_over(const MinisignPublicKey& key, const MinisignSignature& sig,
                   const unsigned char* message, std::size_t size) {
    if (crypto_sign_verify_detached(sig.signature.data(), message, size, key.key.data()) != 0)
        return fail(AppError::other("la firma del pacchetto non corrisponde alla chiave pubblica"));
    // The global signature covers the 64 signature bytes followed by the comment without its
    // "trusted comment: " label. The order must stay as it is, or no signature would verify;
    // because the first signature is included, a comment cannot be moved to another package.
    std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
    global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                    key.key.data()) != 0)
        return fail(AppError::other("la firma del commento fidato non è valida"));
    return {};
}

// Runs before the cryptographic checks so that a package signed with another key gets a message
// naming both ids. The id is only a label: a match proves nothing until the signatures are
// checked.
Status check_key_id(const MinisignPublicKey& key, const MinisignSignature& sig) {
    if (sig.key_id != key.key_id)
        return fail(AppError::other("il pacchetto è firmato con un'altra chiave (" +
                                    key_id_text(sig.key_id) + " invece di " +
                                    key_id_text(key.key_id) + ")"));
    return {};
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file) {
    // Base64 is undone twice: this outer layer yields the two-line key file, whose second line is
    // Base64 again.
    auto decoded = base64_decode(base64_file);
    if (!decoded) return fail(AppError::other("chiave pubblica non in Base64"));
    // The lines are views into `decoded`, which must stay alive and unchanged while they are read.
    std::vector<std::string_view> lines = lines_of(*decoded);
    if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
        return fail(AppError::other("chiave pubblica: attese due righe, un commento e la chiave"));
    auto raw = base64_decode(lines[1]);
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key. The size is tested first, which
    // keeps the fixed copies below inside the buffer. Keys are marked "Ed" only; "ED" occurs in
    // signatures.
    if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
        return fail(
            AppError::other("chiave pubblica: la riga della chiave non è una chiave Ed25519"));
    MinisignPublicKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
    init_sodium();
    std::vector<std::string_view> lines = lines_of(file_text);
    // The count is exact: a line feed after the fourth line is accepted, an extra blank line is
    // not.
    if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return fail(AppError::other(
            "firma: attese quattro righe (commento, firma, commento fidato, firma globale)"));
    auto raw = base64_decode(lines[1]);
    // 2 bytes of algorithm, 8 of key id and 64 of signature make 74.
    if (!raw || raw->size() != 74)
        return fail(AppError::other("firma: la riga della firma non è valida"));
    MinisignSignature sig;
    // The case of the second letter is the whole difference: "ED" signs the digest of the file,
    // "Ed" the file itself.
    if (raw->compare(0, 2, "ED") == 0) {
        sig.prehashed = true;
    } else if (raw->compare(0, 2, "Ed") != 0) {
        return fail(AppError::other("firma: algoritmo non riconosciuto"));
    }
    std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
    std::memcpy(sig.signature.data(), raw->data() + 10, 64);
    // Copied, since the lines only point into `file_text`. The label is cut off because it is not
    // part of what the global signature covers.
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    auto global = base64_decode(lines[3]);
    if (!global || global->size() != 64)
        return fail(AppError::other("firma: la firma globale non è valida"));
    std::memcpy(sig.global_signature.data(), global->data(), 64);
    return sig;
}

Status verify_minisign_bytes(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::string_view bytes) {
    init_sodium();
    TRY(check_key_id(key, signature));
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!signature.prehashed) return verify_over(key, signature, data, bytes.size());
    unsigned char digest[crypto_generichash_BYTES_MAX];
    // Unkeyed BLAKE2b at its full 64 bytes. The output length enters the hash itself, so a shorter
    // setting would give a different digest, not a prefix of this one.
    crypto_generichash(digest, sizeof digest, data, bytes.size(), nullptr, 0);
    return verify_over(key, signature, digest, sizeof digest);
}

// Gives the same verdict as the version over bytes, but a prehashed package is read in blocks, so
// `max_bytes` bounds only the other kind.
Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                            const std::filesystem::path& file, std::uint64_t max_bytes) {
    init_sodium();
    TRY(check_key_id(key, signature));
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(AppError::other("il pacchetto scaricato non è leggibile"));
    // Ed25519 needs the whole message in memory here, so the size is checked before the buffer is
    // allocated.
    if (!signature.prehashed) {
        std::error_code ec;
        std::uintmax_t size = std::filesystem::file_size(file, ec);
        if (ec) return fail(AppError::other("il pacchetto scaricato non è leggibile"));
        if (size > max_bytes)
            return fail(AppError::other("firma non prehashed su un pacchetto di oltre " +
                                        std::to_string(max_bytes >> 20) + " MiB"));
        std::string bytes(size, '\0');
        // Also fails when the file has become shorter since its size was taken.
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
            return fail(AppError::other("il pacchetto scaricato non è leggibile"));
        return verify_over(key, signature, reinterpret_cast<const unsigned char*>(bytes.data()),
                           bytes.size());
    }
    crypto_generichash_state state;
    // Key and output length must match the one-shot hash in verify_minisign_bytes, or the two
    // would disagree on the same package.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> block(1 << 16);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read usually comes up short and marks the stream as failed, yet its bytes
        // count: 100000 bytes arrive as 65536 and then 34464. The count is therefore used before
        // the stream is tested again.
        std::streamsize got = in.gcount();
        if (got > 0)
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                                      static_cast<unsigned long long>(got));
    }
    // The loop also ends on a read error; only end of file means that the digest covers the whole
    // package.
    if (!in.eof()) return fail(AppError::other("il pacchetto scaricato non è leggibile"));
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state, digest, sizeof digest);
    return verify_over(key, signature, digest, sizeof digest);
}
