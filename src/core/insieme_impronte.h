// A set of 64-bit fingerprints (the hashes of texts), kept flat: one array probed in line, no
// node per entry, so telling the distinct codes of a list of hundreds of thousands of items
// costs no allocation per item.
//
// Owns: `InsiemeImpronte`. Guarantees: (1) `aggiungi` says whether the fingerprint was new, as a
// set's insertion does; (2) `size` is the number of distinct fingerprints added; (3) the array
// is never more than half full, so a probe ends soon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class InsiemeImpronte {
  public:
    // Adds `x`: true when it was not there yet.
    bool aggiungi(std::uint64_t x) {
        // 0 marks an empty place: the fingerprint 0 is kept apart.
        if (x == 0) {
            const bool nuovo = !zero_;
            zero_ = true;
            return nuovo;
        }
        if (2 * (n_ + 1) > celle_.size()) cresci();
        if (!metti(celle_, x)) return false;
        ++n_;
        return true;
    }
    std::size_t size() const { return n_ + (zero_ ? 1 : 0); }

  private:
    // Places `x` in `celle` (whose size is a power of two): false when it was there.
    static bool metti(std::vector<std::uint64_t>& celle, std::uint64_t x) {
        const std::size_t maschera = celle.size() - 1;
        // Mixed, so that fingerprints differing only in their high bits spread too.
        for (std::size_t i = static_cast<std::size_t>((x * 0x9E3779B97F4A7C15ull) >> 20) & maschera;
             ; i = (i + 1) & maschera) {
            if (celle[i] == x) return false;
            if (celle[i] == 0) {
                celle[i] = x;
                return true;
            }
        }
    }
    void cresci() {
        std::vector<std::uint64_t> nuove(celle_.empty() ? 64 : 2 * celle_.size(), 0);
        for (const std::uint64_t x : celle_)
            if (x != 0) metti(nuove, x);
        celle_ = std::move(nuove);
    }

    std::vector<std::uint64_t> celle_;
    std::size_t n_ = 0;  // the fingerprints in `celle_`
    bool zero_ = false;
};
