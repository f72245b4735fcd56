/*
 * Turns a ZIP into a list of validated entries, extracts them beside the program and then swaps
 * the files in one at a time. The check opens and closes the archive itself; the installation
 * reopens it and fetches data by the indexes the check recorded, so the ZIP must not change in
 * between. Extraction draws on one byte budget shared by the entries, and the swap records
 * finished replacements so that a failure can reverse them. Until the swap begins, only the
 * staging folder is written to.
 */
#include "update/package_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "files/fd.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramFile = "tarvomelin";

// Closes the archive without writing anything back, which suits a read-only open. unique_ptr skips
// the deleter for a null pointer, so a failed open needs no special case.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

AppError package_error(const std::string& why) {
    return AppError::other("pacchetto rifiutato: " + why);
}

// ZIP_CHECKCONS adds libzip's consistency checks at opening, so a ZIP whose headers disagree is
// refused before an entry is looked at.
Result<ZipArchive> open_zip(const fs::path& file) {
    int code = 0;
    ZipArchive archive(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Copied into a string first, because zip_error_fini releases the text behind this
        // pointer.
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail(package_error("non è un archivio ZIP leggibile (" + text + ")"));
    }
    return archive;
}

// A clean relative name: no leading '/', no backslash or NUL, no empty, "." or ".." part.
bool clean_relative_name(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing slash is noticed: in "a/" the second round starts
    // at 2, equal to the size, and finds an empty part. For "a" the next start is 2, past the size
    // of 1, and the loop ends.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

// Streams one entry into a new file. `budget` is the caller's and shrinks with each block, so it
// limits all entries together. A failure may leave a partial file, which stays in the staging
// folder.
Status write_entry(zip_t* archive, const PackageEntry& entry, const fs::path& target,
                   std::uint64_t& budget) {
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(archive, entry.index, 0));
    if (!in) return fail(package_error("voce illeggibile: " + entry.name));
    // O_EXCL refuses a path that already exists, even a symbolic link, so extraction cannot write
    // over or through it. The process umask still reduces the mode.
    const Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        entry.executable ? 0755 : 0644));
    if (out.get() < 0)
        return fail(AppError::other("impossibile creare " + target.string() + ": " +
                                    describe_os_error(errno)));
    std::vector<char> block(1 << 16);
    std::uint64_t written = 0;
    while (true) {
        zip_int64_t got = zip_fread(in.get(), block.data(), block.size());
        if (got < 0)
            return fail(package_error("voce danneggiata: " + entry.name + " (" +
                                      zip_error_strerror(zip_file_get_error(in.get())) + ")"));
        if (got == 0) break;
        // The declared sizes were checked already; the bytes actually inflated are counted too,
        // so a header that lies about them cannot fill the disk.
        if (static_cast<std::uint64_t>(got) > budget)
            return fail(package_error("il contenuto supera le dimensioni dichiarate"));
        budget -= static_cast<std::uint64_t>(got);
        // write may take only part of the block: after 40000 of 65536 bytes, the next call starts
        // at 40000 and offers 25536. A call interrupted by a signal is repeated from the same
        // place.
        for (zip_int64_t done = 0; done < got;) {
            ssize_t n =
                ::write(out.get(), block.data() + done, static_cast<std::size_t>(got - done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(AppError::other("impossibile scrivere " + target.string() + ": " +
                                            describe_os_error(errno)));
            }
            done += n;
        }
        written += static_cast<std::uint64_t>(got);
    }
    // Catches an entry that ends early, and also one that is longer than declared but still within
    // the shared budget.
    if (written != entry.size)
        return fail(package_error("voce di lunghezza diversa da quella dichiarata: " + entry.name));
    // The data is flushed before the later rename gives this file its final name.
    if (::fsync(out.get()) != 0)
        return fail(AppError::other("impossibile scrivere " + target.string() + ": " +
                                    describe_os_error(errno)));
    return {};
}

// One replacement done, so that it can be undone.
struct Replaced {
    fs::path target;
    fs::path backup;  // empty when the file is new
};

// Works from the newest replacement to the oldest. Renaming a backup over the new file restores
// the old one in a single step and uses up the backup.
void roll_back(const std::vector<Replaced>& done) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        if (it->backup.empty()) {
            ::unlink(it->target.c_str());
        } else {
            ::rename(it->backup.c_str(), it->target.c_str());
        }
    }
}

// Keeps the old file under `backup` without ever leaving `target` missing: a hard link when the
// file system has them, a copy otherwise.
bool keep_old(const fs::path& target, const fs::path& backup) {
    // The link is a second name for the old file, so the later rename over `target` leaves the old
    // contents reachable through `backup`.
    if (::link(target.c_str(), backup.c_str()) == 0) return true;
    std::error_code ec;
    return fs::copy_file(target, backup, fs::copy_options::none, ec) && !ec;
}

}  // namespace

// Takes errno values, including those carried by the std::error_code of a std::filesystem call.
std::string describe_os_error(int code) {
    switch (code) {
        case EACCES:
        case EPERM:
            return "permesso negato";
        case EROFS:
            return "file system in sola lettura";
        case ENOSPC:
            return "spazio esaurito sul disco";
        case ENOENT:
            return "file o cartella inesistente";
        case EISDIR:
            return "al suo posto c'è una cartella";
        case ENOTDIR:
            return "al posto di una cartella c'è un file";
        default:
            return std::strerror(code) + (" (errno " + std::to_string(code) + ")");
    }
}

Result<std::vector<PackageEntry>> check_update_package(const fs::path& zip_file,
                                                       const PackageLimits& limits) {
    ZipArchive archive = TRY(open_zip(zip_file));
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.max_entries)
        return fail(package_error("più di " + std::to_string(limits.max_entries) + " voci"));
    std::vector<PackageEntry> entries;
    std::set<std::string> names;
    std::uint64_t total = 0;
    bool has_program = false;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // A field of zip_stat_t has a meaning only when its bit is set in `valid`, so an entry
        // without a name or size is refused.
        if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            return fail(package_error("voce " + std::to_string(i) + " illeggibile"));
        std::string name = st.name;
        PackageEntry entry;
        entry.index = i;
        entry.directory = !name.empty() && name.back() == '/';
        // Only one slash is removed: "a//" still ends in an empty part and "/" becomes empty, so
        // the name check refuses both.
        if (entry.directory) name.pop_back();
        if (!clean_relative_name(name))
            return fail(
                package_error("nome di voce non ammesso: \"" + std::string(st.name) + "\""));

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), i, 0, &opsys, &attributes) != 0)
            return fail(package_error("voce " + name + " illeggibile"));
        if (opsys == ZIP_OPSYS_UNIX) {
            // Archives made on Unix keep the file mode in the upper 16 bits. Mode 0100755 gives
            // type S_IFREG, and its 0111 bits mark the entry executable. For other systems the
            // flag stays false and the name alone decides what is a folder.
            mode_t mode = static_cast<mode_t>(attributes >> 16);
            mode_t type = mode & S_IFMT;
            if (type == S_IFLNK)
                return fail(package_error("la voce " + name + " è un collegamento"));
            // Type 0 means that no file type was recorded, so the entry keeps the kind its name
            // suggested.
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return fail(package_error("la voce " + name + " non è un file ordinario"));
            if (type == S_IFDIR) entry.directory = true;
            if (type == S_IFREG && entry.directory)
                return fail(package_error("la voce " + name + " non è un file ordinario"));
            entry.executable = (mode & 0111) != 0;
        }
        // The name no longer has its trailing slash, so a file "a" and a folder "a/" also count as
        // duplicates.
        if (!names.insert(name).second)
            return fail(package_error("la voce " + name + " compare due volte"));
        entry.name = std::move(name);
        entry.size = entry.directory ? 0 : st.size;
        // Compared by subtraction because total + size could overflow. `total` never exceeds the
        // limit, so the difference cannot wrap: with a limit of 100 and a total of 60, a size of
        // 41 is refused.
        if (entry.size > limits.max_total_bytes - total)
            return fail(package_error("il contenuto supera " +
                                      std::to_string(limits.max_total_bytes >> 20) + " MiB"));
        total += entry.size;
        if (!entry.directory && entry.name == kProgramFile) has_program = true;
        entries.push_back(std::move(entry));
    }
    if (!has_program) return fail(package_error("non contiene il programma \"tarvomelin\""));
    return entries;
}

Status install_update_package(const fs::path& zip_file, const fs::path& program_dir,
                              const fs::path& staging, const PackageLimits& limits) {
    std::vector<PackageEntry> entries = TRY(check_update_package(zip_file, limits));
    ZipArchive archive = TRY(open_zip(zip_file));

    // 1. Everything extracted beside the program first: a damaged package changes nothing.
    const fs::path fresh = staging / "nuovo";
    const fs::path old = staging / "vecchio";
    std::error_code ec;
    fs::create_directories(fresh, ec);
    // Skipped after a first failure, so that `ec` still holds the error to report.
    if (!ec) fs::create_directories(old, ec);
    if (ec)
        return fail(AppError::other("impossibile preparare " + staging.string() + ": " +
                                    describe_os_error(ec.value())));
    std::uint64_t budget = limits.max_total_bytes;
    for (const PackageEntry& entry : entries) {
        fs::path target = fresh / entry.name;
        // A ZIP may list a file without its folder, or before it, so parents are created for each
        // file. When one entry is a file and another needs it as a folder, this fails while the
        // program folder is still untouched.
        fs::create_directories(entry.directory ? target : target.parent_path(), ec);
        if (ec)
            return fail(AppError::other("impossibile creare " + target.string() + ": " +
                                        describe_os_error(ec.value())));
        if (!entry.directory) TRY(write_entry(archive.get(), entry, target, budget));
    }

    // 2. Each new file replaces the old one by rename; the old one is kept until the end.
    std::vector<Replaced> done;
    for (const PackageEntry& entry : entries) {
        // Folders are created below only as parents of files, so one without files is not added to
        // the program folder.
        if (entry.directory) continue;
        fs::path target = program_dir / entry.name;
        fs::path backup = old / entry.name;
        // The current entry needs no undoing: its rename comes last, so on any failure its target
        // is still the old one.
        auto undo = [&](const std::string& why) {
            roll_back(done);
            return fail(AppError::other("impossibile sostituire " + target.string() + ": " + why));
        };
        fs::create_directories(target.parent_path(), ec);
        if (ec) return undo(describe_os_error(ec.value()));
        struct stat st;
        // lstat looks at the path itself, so a symbolic link to a folder does not count as a
        // folder.
        bool exists = ::lstat(target.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode)) return undo(describe_os_error(EISDIR));
        if (exists) {
            fs::create_directories(backup.parent_path(), ec);
            if (ec || !keep_old(target, backup))
                return undo("impossibile conservare il file precedente");
        }
        // rename swaps the name atomically, but only within one file system, hence the staging
        // folder's required place.
        if (::rename((fresh / entry.name).c_str(), target.c_str()) != 0)
            return undo(describe_os_error(errno));
        // Recorded only after the rename succeeded. The empty path tells the rollback to delete
        // the file instead of restoring it.
        done.push_back({target, exists ? backup : fs::path()});
    }
    return {};
}
