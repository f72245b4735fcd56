// A data folder only on a disk of this computer: filesystems told by their type, and a start on a
// real FUSE mount refused before anything is written there.
#include "files/disco_locale.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/setup.h"
#include "db_test_support.h"
#include "env_test_support.h"
#include "files/cartella_unica.h"
#include "ipc/app.h"
#include "ipc/task_pool.h"

namespace {

namespace fs = std::filesystem;

TEST(DiscoLocale, FilesystemsAreToldByTheirMagicNumberAndTheirTypeInTheTableOfMounts) {
    struct Caso {
        std::uint64_t f_type;
        const char* tipo;
        std::optional<std::string> atteso;
    };
    const Caso casi[] = {
        // Local disks and memory.
        {0xEF53, "ext4", std::nullopt},
        {0x58465342, "xfs", std::nullopt},
        {0x9123683E, "btrfs", std::nullopt},
        {0x01021994, "tmpfs", std::nullopt},
        {0x794C7630, "overlay", std::nullopt},
        {0x2FC12FC1, "zfs", std::nullopt},
        {0x4D44, "vfat", std::nullopt},
        {0x2011BAB0, "exfat", std::nullopt},
        {0x5346544E, "ntfs3", std::nullopt},
        {0xEF53, "", std::nullopt},
        // Over a network or shared: by the magic number, whatever the table says.
        {0x6969, "nfs4", "NFS"},
        {0x6969, "", "NFS"},
        {0xFF534D42, "cifs", "SMB/CIFS"},
        {0xFE534D42, "smb3", "SMB/CIFS"},
        {0x517B, "", "SMB/CIFS"},
        {0x01021997, "9p", "9P"},
        {0x00C36400, "ceph", "Ceph"},
        {0x786F4256, "vboxsf", "VirtualBox"},
        {0x6B414653, "afs", "AFS"},
        // FUSE, named by its kind when the table of mounts tells it.
        {0x65735546, "fuse.sshfs", "FUSE (sshfs)"},
        {0x65735546, "fuse.rclone", "FUSE (rclone)"},
        {0x65735546, "fuse.glusterfs", "FUSE (glusterfs)"},
        {0x65735546, "fuseblk", "FUSE (fuseblk)"},
        {0x65735546, "fuse", "FUSE"},
        {0x65735546, "virtiofs", "virtiofs"},
        {0x65735546, "", "FUSE"},
        // Only the table of mounts knows it (an unknown magic number).
        {0x12345678, "glusterfs", "GlusterFS"},
        {0x12345678, "davfs", "WebDAV"},
        {0x12345678, "drvfs", "drvfs"},
        {0x12345678, "fuse.s3fs", "FUSE (s3fs)"},
        {0x12345678, "ext4", std::nullopt},
        // A type that only starts like a remote one is no remote one.
        {0xEF53, "nfsd", std::nullopt},
        {0xEF53, "fuse.", std::nullopt},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(filesystem_non_locale(c.f_type, c.tipo), c.atteso)
            << std::hex << c.f_type << " " << c.tipo;
}

TEST(DiscoLocale, TheTableOfMountsGivesTheTypeOfTheFoldersDevice) {
    const std::string mountinfo =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        // Optional fields before the separator, a mount point with an escaped blank.
        "45 27 0:52 / /mnt/studio\\040condiviso rw,relatime shared:12 master:3 - nfs4 "
        "nas:/studio rw,vers=4.2\n"
        "46 27 0:53 / /home/anna/remoto rw,nosuid,nodev - fuse.sshfs anna@nas:/ rw,user_id=0\n"
        "47 27 0:54 /sub /mnt/bind rw - cifs //nas/lavori rw\n"
        // A line cut short and an empty one are passed over.
        "48 27 0:55 /\n"
        "\n"
        "49 27 0:56 / /mnt/win rw - fuseblk /dev/sdb1 rw";
    struct Caso {
        unsigned maggiore;
        unsigned minore;
        const char* atteso;
    };
    const Caso casi[] = {{254, 0, "ext4"}, {0, 52, "nfs4"},    {0, 53, "fuse.sshfs"},
                         {0, 54, "cifs"},  {0, 56, "fuseblk"}, {0, 55, ""},
                         {0, 5, ""},       {25, 4, ""},        {0, 2, ""}};
    for (const Caso& c : casi)
        EXPECT_EQ(tipo_dal_mountinfo(mountinfo, c.maggiore, c.minore), c.atteso)
            << c.maggiore << ":" << c.minore;
    EXPECT_EQ(tipo_dal_mountinfo("", 254, 0), "");
}

TEST(DiscoLocale, LocalFoldersAndMemoryPassAndAMissingFolderIsJudgedByItsParent) {
    const dbtest::TempDir dir;
    EXPECT_EQ(filesystem_non_locale_del_percorso(dir.path()), std::nullopt);
    EXPECT_EQ(filesystem_non_locale_del_percorso(dir / "non/ancora/fatta"), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "non"));
    if (fs::is_directory("/dev/shm")) {
        EXPECT_EQ(filesystem_non_locale_del_percorso("/dev/shm"), std::nullopt);
    }
}

// A FUSE mount of a folder (bindfs), mounted for the life of the value, where the machine allows
// one (the program, the device and the right to mount).
class MontaggioFuse {
  public:
    MontaggioFuse(const fs::path& sorgente, const fs::path& punto) : punto_(punto) {
        fs::create_directories(sorgente);
        fs::create_directories(punto);
        const std::string comando = "bindfs --no-allow-other '" + sorgente.string() + "' '" +
                                    punto.string() + "' 2>/dev/null";
        montato_ = std::system("command -v bindfs >/dev/null 2>&1") == 0 &&
                   std::system(comando.c_str()) == 0;
    }
    ~MontaggioFuse() {
        if (montato_ && ::umount2(punto_.c_str(), MNT_DETACH) != 0)
            (void)std::system(("fusermount -u '" + punto_.string() + "'").c_str());
    }
    MontaggioFuse(const MontaggioFuse&) = delete;
    MontaggioFuse& operator=(const MontaggioFuse&) = delete;
    bool montato() const { return montato_; }

  private:
    fs::path punto_;
    bool montato_ = false;
};

// The number of entries under `dir`, at any depth.
std::size_t voci_in(const fs::path& dir) {
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it)
        ++n;
    return n;
}

TEST(DiscoLocale, AStartOnAFuseMountIsRefusedNamingTheFolderAndNothingIsWrittenThere) {
    const dbtest::TempDir dir;
    const fs::path condivisa = dir / "condivisa";
    const MontaggioFuse montaggio(dir / "sorgente", condivisa);
    if (!montaggio.montato()) GTEST_SKIP() << "no FUSE mount here (bindfs, /dev/fuse, root)";
    ASSERT_EQ(filesystem_non_locale_del_percorso(condivisa), "FUSE");
    envtest::ScopedEnv lc_all("LC_ALL", "it_IT.UTF-8");

    // The folder the program would make, the mount itself, a link to it, and a local folder
    // whose database is a link onto the mount: each refused, and the share left as it was.
    fs::create_directories(dir / "locale");
    fs::create_symlink(condivisa, dir / "collegamento");
    fs::create_directories(dir / "con_database_fuori");
    fs::create_symlink(condivisa / "tarvomelin.sqlite",
                       dir / "con_database_fuori" / "tarvomelin.sqlite");
    struct Caso {
        fs::path cartella;
        fs::path nominato;
    };
    const Caso casi[] = {
        {condivisa / "Tarvomelin", condivisa / "Tarvomelin"},
        {condivisa, condivisa},
        {dir / "collegamento", dir / "collegamento"},
        {dir / "con_database_fuori", dir / "con_database_fuori" / "tarvomelin.sqlite"},
    };
    for (const Caso& c : casi) {
        App app;
        app.paths.data_dir = c.cartella;
        app.paths.documents_dir = dir / "documenti";
        app.paths.resource_dir = dir / "risorse";
        app.pool = std::make_unique<TaskPool>(1);
        const Status avvio = setup_app(app);
        ASSERT_FALSE(avvio) << c.cartella;
        EXPECT_EQ(avvio.error().cause,
                  "I dati di Tarvomelin in «" + c.nominato.string() +
                      "» sono su un disco di rete o condiviso (FUSE): Tarvomelin non li usa, "
                      "perché lì la contabilità dei lavori andrebbe persa o rovinata, certificati "
                      "emessi compresi (il database scrive in modo WAL, che su un file system di "
                      "rete non funziona). Usa una cartella dei dati su un disco di questo "
                      "computer (la sceglie la variabile TARVOMELIN_DATA_DIR) e salva sul disco "
                      "condiviso le copie di sicurezza.");
        EXPECT_FALSE(app.db);
        EXPECT_EQ(voci_in(condivisa), 0u) << c.cartella;
        EXPECT_EQ(voci_in(dir / "sorgente"), 0u) << c.cartella;
    }

    // The lock of the front's own start refuses it too, in the system's language.
    envtest::ScopedEnv en("LC_ALL", "en_GB.UTF-8");
    const auto blocco = blocca_cartella_dati(condivisa / "Tarvomelin");
    ASSERT_FALSE(blocco);
    EXPECT_TRUE(blocco.error().cause.starts_with("Tarvomelin's data in “" +
                                                 (condivisa / "Tarvomelin").string() +
                                                 "” are on a network or shared disk (FUSE)"))
        << blocco.error().cause;
    EXPECT_EQ(voci_in(condivisa), 0u);

    // A local folder starts as always.
    {
        App app;
        app.paths.data_dir = dir / "locale";
        app.paths.documents_dir = dir / "documenti";
        app.paths.resource_dir = dir / "risorse";
        app.pool = std::make_unique<TaskPool>(1);
        EXPECT_TRUE(setup_app(app));
    }
}

}  // namespace
