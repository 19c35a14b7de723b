// The list of users the FTP server confines to their homes, with user homes on so that domain users count.
#include "fuzz/fuzz_target.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/ftp.h"

int zuvo::fuzz::FtpChrootList(const uint8_t *data, size_t size)
{
    static const char kSettings[] = "enableduserhome=\"yes\"\n";
    WriteInput("/etc/zuvoinfo.conf", reinterpret_cast<const uint8_t *>(kSettings), sizeof kSettings - 1);
    WriteInput("/usr/zuvo/etc/ftpchroot.conf", data, size);
    ZUVO_SFTP_CONF conf{};
    ZUVOSftpConfigGet(ZUVO_SFTP_CONF_SETTINGS | ZUVO_SFTP_CONF_CHROOT_USERS, &conf);
    ZUVOSftpConfFree(&conf);
    return 0;
}
