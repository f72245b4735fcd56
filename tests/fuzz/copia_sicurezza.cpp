// A safety copy put back in place of the whole archive, as the restore command does.
#include "archivio/copies_folder.h"
#include "archivio/restore_copy.h"
#include "backup/content_folders.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Avviato& p = fuzz::avviato();
    static const SafetyCopyFolders folders{
        *copies_dir(p.app.paths.documents_dir, p.app.paths.data_dir), *images_dir(p.app),
        *allegati_dir(p.app), {}};
    const auto path = fuzz::come_file(data, size, "copia.tmelarchivio");
    std::lock_guard<std::mutex> copies(safety_copies_mutex());
    (void)restore_safety_copy(*p.app.db, folders, path);
    return 0;
}
