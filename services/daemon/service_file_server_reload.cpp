// Makes the file services (AFP, SMB, FTP, NFS and SFTP) pick up a changed share. Returns the daemon
// control's result mask, or -1.
#include "zuvoservices/daemon.h"

int ZUVOServiceFileServerReload(void)
{
    return ZUVLNetService(0x4008015, ZUVO_SERVICE_ACTION_RELOAD, nullptr);
}
