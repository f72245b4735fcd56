// Replays the seeds of one fuzz target once each, without libFuzzer: `fuzz_replay <target>
// <folders and files>...`, every file under them in name order. Used by `make test` under the
// sanitizers, where the first finding ends the process; a folder without a seed is a fault of the
// tree. Every target is in this one program, so that the checked build compiles and links the
// targets' shared code once; each target's entry is its fuzzer's, under a name of its own.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_BERSAGLIO(nome) \
    extern "C" int fuzz_entrata_##nome(const std::uint8_t* data, std::size_t size);
#include "fuzz_bersagli.inc"
#undef FUZZ_BERSAGLIO

namespace {

struct Bersaglio {
    std::string_view nome;
    int (*entrata)(const std::uint8_t*, std::size_t);
};

constexpr Bersaglio kBersagli[] = {
#define FUZZ_BERSAGLIO(nome) {#nome, fuzz_entrata_##nome},
#include "fuzz_bersagli.inc"
#undef FUZZ_BERSAGLIO
};

}  // namespace

int main(int argc, char** argv) {
    const Bersaglio* bersaglio = nullptr;
    for (const Bersaglio& b : kBersagli)
        if (argc > 1 && b.nome == argv[1]) bersaglio = &b;
    if (!bersaglio) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <seeds>...; the targets:");
        for (const Bersaglio& b : kBersagli)
            std::fprintf(stderr, " %.*s", static_cast<int>(b.nome.size()), b.nome.data());
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path arg = argv[i];
        if (std::filesystem::is_directory(arg)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(arg))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(arg);
        }
    }
    std::ranges::sort(files);
    if (files.empty()) {
        std::fprintf(stderr, "no seed to replay\n");
        return 1;
    }
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::fprintf(stderr, "%s\n", file.c_str());
        bersaglio->entrata(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu seeds replayed\n", files.size());
    return 0;
}
