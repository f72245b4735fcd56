/*
 * Reads members of a ZIP archive through libzip, straight from an open file. `apri_zip` builds a
 * chain of ownership, from stream to source to archive, and undoes it by hand where a step fails.
 * Inflating goes through `leggi_membro`, which adds to the archive's running total before it hands
 * a piece on, so the total spans calls and a part read twice counts twice. `percorso_relativo` is
 * pure text work and needs no archive.
 */
#include "foglio/zip_membri.h"

#include <vector>

namespace {

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string nome(std::string_view name) {
    return "'" + std::string(name) + "'";
}

}  // namespace

AppError troppo_decompresso() {
    return AppError::other("il file decompresso supera il limite di 1 GiB");
}

Result<ArchivioZip> apri_zip(const FileCartella& file, std::uint64_t limit) {
    // An empty file is no archive (and a length of 0 would let the archive read to the end).
    if (file.size == 0) return fail(AppError::other("il file non è un archivio ZIP"));
    std::FILE* stream = TRY(flusso_file(file));
    zip_error_t error;
    zip_error_init(&error);
    // The archive reads no further than the size checked when the file was opened: a file that
    // grows meanwhile is read as it was.
    zip_source_t* source =
        zip_source_filep_create(stream, 0, static_cast<zip_int64_t>(file.size), &error);
    if (!source) {
        // The source was not created, so the stream has no owner yet and must be closed here.
        std::fclose(stream);
        zip_error_fini(&error);
        return fail(AppError::other("il file non è un archivio ZIP"));
    }
    ArchivioZip archive;
    archive.limit = limit;
    // On success the archive takes over the source, and the stream with it; on failure the source
    // stays with this function.
    archive.zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive.zip) {
        zip_source_free(source);  // closes the stream
        return fail(AppError::other("il file non è un archivio ZIP"));
    }
    return archive;
}

bool ha_membro(const ArchivioZip& archive, std::string_view name) {
    return zip_name_locate(archive.zip.get(), std::string(name).c_str(), ZIP_FL_NOCASE) >= 0;
}

Status leggi_membro(ArchivioZip& archive, std::string_view name,
                    const std::function<Status(std::string_view)>& take) {
    const zip_int64_t index =
        zip_name_locate(archive.zip.get(), std::string(name).c_str(), ZIP_FL_NOCASE);
    // libzip gives -1 for a name it does not find, so the test must precede the cast to unsigned.
    if (index < 0) return fail(AppError::other("manca la parte " + nome(name)));
    std::unique_ptr<zip_file_t, ZipFileCloser> member(
        zip_fopen_index(archive.zip.get(), static_cast<zip_uint64_t>(index), 0));
    if (!member) return fail(AppError::other("la parte " + nome(name) + " è danneggiata"));
    // One buffer serves all the pieces: `take` must copy what it wants to keep, since the next
    // read overwrites it.
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const zip_int64_t n = zip_fread(member.get(), buffer.data(), buffer.size());
        if (n < 0) return fail(AppError::other("la parte " + nome(name) + " è danneggiata"));
        if (n == 0) return {};
        archive.inflated += static_cast<std::uint64_t>(n);
        // Checked before `take` sees the piece. A total exactly equal to the limit still passes;
        // one byte more fails.
        if (archive.inflated > archive.limit) return fail(troppo_decompresso());
        TRY(take(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
    }
}

Result<std::string> membro_intero(ArchivioZip& archive, std::string_view name) {
    std::string out;
    TRY(leggi_membro(archive, name, [&](std::string_view piece) -> Status {
        out += piece;
        return {};
    }));
    return out;
}

// Builds the path as a stack of folder names. From "xl/worksheets/sheet1.xml", the target
// "../media/a.png" stacks "xl" and "worksheets", pops the latter and gives "xl/media/a.png".
std::string percorso_relativo(std::string_view from, std::string_view target) {
    std::vector<std::string> parts;
    auto push = [&](std::string_view path) {
        std::size_t start = 0;
        // `<=` lets the last round start at the very end: "a/" yields "a" and then an empty
        // segment, which is dropped. The next `start` passes the size and ends the loop.
        while (start <= path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string_view::npos) end = path.size();
            const std::string_view part = path.substr(start, end - start);
            if (part == "..") {
                // A ".." with nothing left to pop is ignored, so the result never climbs above the
                // root.
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.emplace_back(part);
            }
            start = end + 1;
        }
    };
    // An absolute target skips the source's folder, and its leading slash is only an empty
    // segment: "/xl/x.xml" becomes "xl/x.xml".
    if (!target.starts_with('/')) {
        const std::size_t slash = from.rfind('/');
        if (slash != std::string_view::npos) push(from.substr(0, slash));
    }
    push(target);
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}
