// A project backup brought in as a new project.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Avviato& p = fuzz::avviato();
    const auto path = fuzz::come_file(data, size, "progetto.tmelbackup");
    (void)p.call("import_project_backup", Json{{"inPath", path.string()}});
    return 0;
}
