// Writing a finished file to the place the user (or the program) chose for it.
//
// Owns: `write_output_file`, `stage_output_file`, `StagedOutputFile`, the last step of every DOCX,
// XLSX and XPWE export, of the project backup and of the content files that an import puts back.
// Guarantees: (1) the target is replaced in one step: a reader sees either the old file whole
// or the new one whole, never a mix and never a truncated file; (2) on any failure the old file
// (or its absence) is left as it was and no temporary file stays behind; (3) on success the new
// bytes have been flushed to the disk before the rename publishes them (for a regenerable
// document, before a rename that replaces a file: `Durability`); (4) nothing is created
// outside the target's own folder, and that folder is never created.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/app_error.h"

// How far a written file is pushed to the disk before it is in place.
enum class Durability {
    // Synced before the rename, the folder synced after it: once written, the file survives a
    // crash of the machine. Every file the user could not make again (backups, copies, archives,
    // attachments, content files) is written so.
    kFull,
    // A document the program makes again from its database at will: synced before the rename
    // only when the rename replaces a file at the target (at publication time), so a crash
    // leaves that older file or the new one, each whole; the folder is not synced. After a
    // crash a file written where there was none may be missing, or empty where the file system
    // kept the name but not yet the data; the older file is never lost to a half-written one.
    kRegenerable,
};

// Writes `bytes` as the whole content of `target`, creating the file or replacing an existing
// one. The bytes go to a hidden temporary file in the target's folder (".NAME.tmp-XXXXXXXX"),
// which is flushed, synced and renamed over the target; the folder is synced after the rename.
//
// The target must be writable as the caller would open it: a missing folder, a target that is
// a folder and a file the process may not write (read-only, no permission) fail before any byte
// is written. An existing file keeps its permission bits. A symbolic link at the target is
// replaced by the file, not followed. Anything else that is not a regular file (a pipe, a socket,
// a device) is never replaced: Io "non è un file regolare, non lo sostituisco: «<target>»",
// checked before the first byte and again before the rename. An empty `bytes` makes an empty
// file.
//
// Failure: the Io error with the system's cause ("errore I/O: " and the text for the
// interface); the target is untouched and the temporary file removed. The caller keeps its
// buffer; nothing here copies it.
Status write_output_file(const std::filesystem::path& target, std::string_view bytes,
                         Durability durability = Durability::kFull);

// True for the name of the hidden temporary file a writer here gives its target while it writes
// it: ".NAME.tmp-" and eight lower-case hexadecimal digits.
bool is_output_temp_name(std::string_view name);

// Where a producer hands the bytes of the file, in order.
using OutputSink = std::function<Status(std::string_view)>;

// The same with the content made by `fill`, which hands it to the sink piece by piece as it
// goes: a large file is never held whole. A failure of `fill` (its own, or the sink's that it
// passes on) leaves the target untouched and is returned as it is.
Status write_output_file(const std::filesystem::path& target,
                         const std::function<Status(const OutputSink&)>& fill);

// A finished file waiting under its hidden temporary name in its target's folder, its bytes
// already on the disk: `publish` renames it over the target in one step (and syncs the folder);
// dropped unpublished, the temporary file is removed. Lets a caller do the slow writing first and
// put the file in place later, at the moment its own work commits.
class StagedOutputFile {
  public:
    // `synced`: the temporary file's bytes are already on the disk; when not, `publish` syncs
    // them before a rename that would replace a file. The folder is synced after the rename
    // only for `Durability::kFull`.
    StagedOutputFile(std::filesystem::path temp, std::filesystem::path target,
                     Durability durability = Durability::kFull, bool synced = true);
    StagedOutputFile(StagedOutputFile&& other) noexcept;
    StagedOutputFile& operator=(StagedOutputFile&& other) noexcept;
    StagedOutputFile(const StagedOutputFile&) = delete;
    StagedOutputFile& operator=(const StagedOutputFile&) = delete;
    ~StagedOutputFile();

    const std::filesystem::path& target() const { return target_; }
    // Failure (Io): the rename's cause; the temporary file stays staged (removed when dropped).
    Status publish();

  private:
    void drop();
    std::filesystem::path temp_;  // empty once published or dropped
    std::filesystem::path target_;
    Durability durability_ = Durability::kFull;
    bool synced_ = true;
};

// Writes the content made by `fill` as `write_output_file` does (the same checks of the target,
// the same temporary file, flushed and synced), but leaves it staged instead of renaming it.
// Failure: as `write_output_file`'s; nothing stays behind.
Result<StagedOutputFile> stage_output_file(const std::filesystem::path& target,
                                           const std::function<Status(const OutputSink&)>& fill,
                                           Durability durability = Durability::kFull);
