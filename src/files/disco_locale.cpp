#include "files/disco_locale.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <system_error>

#include "files/fd.h"

namespace fs = std::filesystem;

namespace {

struct MagicoFs {
    std::uint64_t numero;
    std::string_view nome;
};

// The `statfs` magic numbers of the filesystems that are reached over a network, shared with
// another machine or system, or served by a program (FUSE: its kind is told by the table of
// mounts).
constexpr std::array<MagicoFs, 17> kMagici{{
    {0x6969, "NFS"},
    {0x517B, "SMB/CIFS"},
    {0xFF534D42, "SMB/CIFS"},
    {0xFE534D42, "SMB/CIFS"},
    {0x564C, "NetWare"},
    {0x5346414F, "AFS"},
    {0x6B414653, "AFS"},
    {0x73757245, "Coda"},
    {0x01021997, "9P"},
    {0x00C36400, "Ceph"},
    {0x01161970, "GFS2"},
    {0x7461636F, "OCFS2"},
    {0x0BD00BD0, "Lustre"},
    {0x47504653, "GPFS"},
    {0x786F4256, "VirtualBox"},
    {0x7C7C6673, "Parallels"},
    {0x65735546, "FUSE"},
}};

struct TipoMontaggio {
    std::string_view tipo;
    std::string_view nome;
};

// The same by their type in the table of mounts, for those whose magic number is not above.
constexpr std::array<TipoMontaggio, 27> kTipi{{
    {"nfs", "NFS"},
    {"nfs4", "NFS"},
    {"cifs", "SMB/CIFS"},
    {"smb3", "SMB/CIFS"},
    {"smbfs", "SMB/CIFS"},
    {"smb", "SMB/CIFS"},
    {"ncpfs", "NetWare"},
    {"ncp", "NetWare"},
    {"afs", "AFS"},
    {"coda", "Coda"},
    {"9p", "9P"},
    {"ceph", "Ceph"},
    {"glusterfs", "GlusterFS"},
    {"lustre", "Lustre"},
    {"gfs2", "GFS2"},
    {"ocfs2", "OCFS2"},
    {"gpfs", "GPFS"},
    {"beegfs", "BeeGFS"},
    {"orangefs", "OrangeFS"},
    {"pvfs2", "OrangeFS"},
    {"davfs", "WebDAV"},
    {"vboxsf", "VirtualBox"},
    {"prl_fs", "Parallels"},
    {"virtiofs", "virtiofs"},
    {"drvfs", "drvfs"},
    {"fuse", "FUSE"},
    {"fuseblk", "FUSE (fuseblk)"},
}};

// The most links followed one after the other, as the system follows them.
constexpr int kSaltiMassimi = 40;

// The most of the table of mounts read: far above any real one.
constexpr std::size_t kMountinfoMassimo = 16u << 20;

std::string leggi_mountinfo() {
    const Fd file(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    std::string testo;
    if (file.get() < 0) return testo;
    char pezzo[1 << 16];
    while (testo.size() < kMountinfoMassimo) {
        const ssize_t n = ::read(file.get(), pezzo, sizeof pezzo);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        testo.append(pezzo, static_cast<std::size_t>(n));
    }
    return testo;
}

std::string_view campo_mountinfo(std::string_view& riga) {
    const std::size_t inizio = riga.find_first_not_of(' ');
    if (inizio == std::string_view::npos) {
        riga = {};
        return {};
    }
    riga.remove_prefix(inizio);
    const std::size_t fine = std::min(riga.find(' '), riga.size());
    const std::string_view valore = riga.substr(0, fine);
    riga.remove_prefix(fine);
    return valore;
}

std::optional<std::string> giudica(int fd) {
    struct statfs sfs {};
    struct stat st {};
    if (::fstatfs(fd, &sfs) != 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return filesystem_non_locale(
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(sfs.f_type)),
        tipo_dal_mountinfo(leggi_mountinfo(), major(st.st_dev), minor(st.st_dev)));
}

}  // namespace

std::string tipo_dal_mountinfo(std::string_view mountinfo, unsigned maggiore, unsigned minore) {
    const std::string dispositivo = std::to_string(maggiore) + ":" + std::to_string(minore);
    while (!mountinfo.empty()) {
        const std::size_t fine = std::min(mountinfo.find('\n'), mountinfo.size());
        std::string_view riga = mountinfo.substr(0, fine);
        mountinfo.remove_prefix(std::min(fine + 1, mountinfo.size()));
        // "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE OPTIONS"
        (void)campo_mountinfo(riga);
        (void)campo_mountinfo(riga);
        if (campo_mountinfo(riga) != dispositivo) continue;
        for (std::string_view c = campo_mountinfo(riga); !c.empty(); c = campo_mountinfo(riga))
            if (c == "-") return std::string(campo_mountinfo(riga));
    }
    return "";
}

std::optional<std::string> filesystem_non_locale(std::uint64_t f_type, std::string_view tipo) {
    // "fuse.sshfs", "fuse.rclone", "fuse.glusterfs": a FUSE filesystem of that kind.
    if (tipo.starts_with("fuse.") && tipo.size() > 5)
        return "FUSE (" + std::string(tipo.substr(5)) + ")";
    // The table of mounts names FUSE's kinds ("virtiofs") and what has no magic number here.
    for (const TipoMontaggio& t : kTipi)
        if (t.tipo == tipo) return std::string(t.nome);
    for (const MagicoFs& m : kMagici)
        if (m.numero == f_type) return std::string(m.nome);
    return std::nullopt;
}

std::optional<std::string> filesystem_non_locale_di(int fd) {
    return giudica(fd);
}

std::optional<std::string> filesystem_non_locale_del_percorso(const fs::path& percorso) {
    // Links resolved as far as they lead, so that a link to a share is judged by the share, also
    // one that leads to nothing yet (where a file would be made).
    fs::path corrente = percorso;
    for (int salti = 0; salti < kSaltiMassimi; ++salti) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(corrente, ec)) || ec) break;
        const fs::path meta = fs::read_symlink(corrente, ec);
        if (ec) break;
        corrente = meta.is_absolute() ? meta : corrente.parent_path() / meta;
    }
    std::error_code ec;
    const fs::path risolto = fs::weakly_canonical(corrente, ec);
    if (!ec) corrente = risolto;
    for (;;) {
        const Fd file(::open(corrente.c_str(), O_PATH | O_CLOEXEC));
        if (file.get() >= 0) return giudica(file.get());
        if (!corrente.has_relative_path()) return std::nullopt;
        corrente = corrente.parent_path();
    }
}
