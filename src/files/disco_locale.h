// Whether a folder is on a disk of this computer or on a network or shared filesystem, where the
// database's write-ahead log (WAL mode) does not work: its shared memory and its locks are not
// shared between machines, so two programs, or one program and a file server's cache, would each
// see their own archive, and the accounts would be lost or corrupted.
//
// Owns: `tipo_dal_mountinfo`, `filesystem_non_locale` (both pure), `filesystem_non_locale_di`,
// `filesystem_non_locale_del_percorso`.
// Guarantees: (1) a filesystem is judged by its type: the magic number `statfs` gives, and the
// type the system's table of mounts gives for the folder's device (which names FUSE's kinds);
// either one that is remote, shared or FUSE makes it so; (2) a folder that does not exist yet is
// judged by its nearest existing parent, links followed, so nothing need be made to judge it;
// (3) a folder that cannot be judged (no such parent, `statfs` refused) counts as local: the
// opening that follows then says what is wrong with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The filesystem type of the mount whose device is `maggiore`:`minore` in `mountinfo` (the text of
// /proc/self/mountinfo): the field after the " - " separator; "" when no line has that device.
std::string tipo_dal_mountinfo(std::string_view mountinfo, unsigned maggiore, unsigned minore);

// The name of a remote, shared or FUSE filesystem, to be shown to the user ("NFS", "SMB/CIFS",
// "FUSE (sshfs)"), from its `statfs` magic number `f_type` and its type in the table of mounts
// (`tipo`, "" when unknown); none for a filesystem of a local disk (or memory).
std::optional<std::string> filesystem_non_locale(std::uint64_t f_type, std::string_view tipo);

// `filesystem_non_locale` of the filesystem of the open file or folder `fd`; none when local or
// when it cannot be told.
std::optional<std::string> filesystem_non_locale_di(int fd);

// The same for `percorso`, or, when it does not exist, for its nearest existing parent (links
// followed, a link that leads nowhere included).
std::optional<std::string> filesystem_non_locale_del_percorso(
    const std::filesystem::path& percorso);
