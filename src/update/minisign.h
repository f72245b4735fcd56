// Minisign signatures (Ed25519): the public key the program trusts and the check of a
// downloaded file against it.
//
// Guarantees: (1) a file is accepted only when its signature was made by the trusted key (same
// key id, Ed25519 verified) over the whole file, either directly ("Ed") or over its BLAKE2b-512
// digest ("ED"); (2) the trusted comment is accepted only when its own signature, made by the
// same key over the file's signature and the comment, verifies, so the comment cannot be changed
// or moved to another file; (3) nothing is trusted from the untrusted comment lines.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_error.h"

struct MinisignPublicKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 digest of the file
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<unsigned char, 64> global_signature{};
};

// The key from the Base64 text of the two-line public-key file (an untrusted comment, then the
// key line). Fails with a cause in words when the text is not such a file.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file);

// The signature from the text of a ".minisig" file (four lines: untrusted comment, signature,
// trusted comment, global signature).
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// Checks `signature` against `key` over the bytes of `file`, read in blocks (a non-prehashed
// signature needs the whole file in memory, and is refused above `max_bytes`). Fails with a
// cause in words when the key ids differ, a signature does not verify or the file is unreadable.
Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                            const std::filesystem::path& file, std::uint64_t max_bytes);

// The same over bytes in memory.
Status verify_minisign_bytes(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::string_view bytes);
