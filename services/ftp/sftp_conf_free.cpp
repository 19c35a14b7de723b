// Releases what an SFTP record holds and clears it; the record itself belongs to the caller.
#include <cstdlib>
#include <cstring>

#include "zuvoservices/ftp.h"

void ZUVOSftpConfFree(ZUVO_SFTP_CONF *pConf)
{
    if (pConf == nullptr) {
        return;
    }
    std::free(pConf->szAnonymousRoot);
    ZUVLCSzListFree(pConf->pChrootUsers);
    std::memset(pConf, 0, sizeof *pConf);
}
