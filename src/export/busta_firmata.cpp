#include "export/busta_firmata.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include <array>
#include <memory>

#include "text/base64.h"

namespace {

// The object identifier of a signed envelope (id-signedData, 1.2.840.113549.1.7.2) as DER writes
// it, with its tag and length.
constexpr std::array<unsigned char, 11> kSignedData = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                                       0xF7, 0x0D, 0x01, 0x07, 0x02};
// More signers than any signing tool puts in one envelope: each costs a verification.
constexpr int kFirmatariMassimi = 32;

bool spazio_busta(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// DER: a SEQUENCE (of definite or indefinite length) whose first element is id-signedData.
bool inizio_der(std::string_view b) {
    if (b.size() < 2 || static_cast<unsigned char>(b[0]) != 0x30) return false;
    const auto lunghezza = static_cast<unsigned char>(b[1]);
    std::size_t at = 2;
    if (lunghezza > 0x84) return false;
    if (lunghezza > 0x80) at += lunghezza - 0x80;
    if (b.size() < at + kSignedData.size()) return false;
    for (std::size_t i = 0; i < kSignedData.size(); ++i)
        if (static_cast<unsigned char>(b[at + i]) != kSignedData[i]) return false;
    return true;
}

// The Base64 text of `testo` without its armour lines ("-----BEGIN PKCS7-----" and the like)
// nor white space; at most `massimo` characters.
std::string solo_base64(std::string_view testo, std::size_t massimo) {
    std::string out;
    bool inizio_riga = true;
    for (std::size_t i = 0; i < testo.size() && out.size() < massimo; ++i) {
        const char c = testo[i];
        if (inizio_riga && testo.substr(i).starts_with("-----")) {
            const std::size_t fine = testo.find('\n', i);
            if (fine == std::string_view::npos) break;
            i = fine;
            continue;
        }
        inizio_riga = c == '\n';
        if (!spazio_busta(c)) out += c;
    }
    return out;
}

struct LiberaCms {
    void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};

// OpenSSL's errors of one reading are its own: none is left for the next call on the thread.
struct PulisciErrori {
    ~PulisciErrori() { ERR_clear_error(); }
};

std::optional<std::string> contenuto_der(std::string_view der) {
    const PulisciErrori pulisci;
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    const std::unique_ptr<CMS_ContentInfo, LiberaCms> cms(
        d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
    if (!cms) return std::nullopt;
    // Nothing but white space (or the zeros some tools pad with) after the envelope.
    for (std::string_view resto = der.substr(
             static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(der.data())));
         !resto.empty(); resto.remove_prefix(1))
        if (!spazio_busta(resto.front()) && resto.front() != '\0') return std::nullopt;
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) return std::nullopt;
    ASN1_OCTET_STRING** contenuto = CMS_get0_content(cms.get());
    // A detached signature: the document is elsewhere.
    if (contenuto == nullptr || *contenuto == nullptr) return std::nullopt;
    const STACK_OF(CMS_SignerInfo)* firmatari = CMS_get0_SignerInfos(cms.get());
    const int quanti = firmatari ? sk_CMS_SignerInfo_num(firmatari) : 0;
    if (quanti <= 0 || quanti > kFirmatariMassimi) return std::nullopt;
    if (CMS_verify(cms.get(), nullptr, nullptr, nullptr, nullptr,
                   CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) != 1)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*contenuto)),
                       static_cast<std::size_t>(ASN1_STRING_length(*contenuto)));
}

}  // namespace

std::optional<FormaBusta> forma_busta_firmata(std::string_view inizio) {
    if (inizio_der(inizio)) return FormaBusta::Der;
    // 24 characters of Base64 are 18 bytes: the longest beginning `inizio_der` reads.
    const std::string testo = solo_base64(inizio, 24);
    if (testo.size() < 24) return std::nullopt;
    const Result<std::string> der = base64_decode(testo);
    if (der && inizio_der(*der)) return FormaBusta::Base64;
    return std::nullopt;
}

Result<std::optional<std::string>> contenuto_busta_firmata(std::string_view busta) {
    if (busta.size() > kBustaMassima)
        return fail(AppError::other("busta firmata di oltre " +
                                    std::to_string(kBustaMassima >> 20) +
                                    " MiB: troppo grande per essere esaminata"));
    const std::optional<FormaBusta> forma = forma_busta_firmata(busta.substr(0, 4096));
    if (!forma) return std::optional<std::string>{};
    if (*forma == FormaBusta::Der) return contenuto_der(busta);
    const Result<std::string> der = base64_decode(solo_base64(busta, busta.size()));
    if (!der) return std::optional<std::string>{};
    return contenuto_der(*der);
}
