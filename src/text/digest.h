// Digests and their hexadecimal texts.
//
// Owns: `hex_encode`, `sha256_hex` and the streamed `Sha256`.
// Guarantees: the texts are lower-case hexadecimal digits, two per byte, in byte order.
#pragma once

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

#include <memory>
#include <string>
#include <string_view>

// Each byte as two lower-case hexadecimal digits, in order ("" for no bytes).
std::string hex_encode(std::string_view bytes);

// The 64 lower-case hexadecimal digits of the SHA-256 digest of `content`.
std::string sha256_hex(std::string_view content);

// SHA-256 of a byte stream fed in pieces. `hex_so_far` gives the digest of what has been fed
// until now without ending the stream, so one pass over a file yields the digests of several
// of its prefixes.
class Sha256 {
  public:
    Sha256();
    void update(std::string_view bytes);
    std::string hex_so_far() const;

  private:
    struct CtxFree {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, CtxFree> ctx_;
};
