// 1 when the socket is in the read or write set of a finished select and its pending error is 0, else 0.
#include <sys/select.h>
#include <sys/socket.h>

#include "zuvoservices/net.h"

int ZUVLNetConnectIsDone(int sock, fd_set *pRead, fd_set *pWrite, fd_set * /*pExcept*/)
{
    if (sock < 0 || sock >= FD_SETSIZE) {
        return 0;
    }
    if (!(pRead != nullptr && FD_ISSET(sock, pRead)) && !(pWrite != nullptr && FD_ISSET(sock, pWrite))) {
        return 0;
    }
    int err = 0;
    socklen_t cb = sizeof err;
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &cb) != 0) {
        return 0;
    }
    return err == 0 ? 1 : 0;
}
