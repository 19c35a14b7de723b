// Sets the serial line of fd as the power micro-controller needs it: 9600 baud both ways, 8 data bits, no
// parity, one stop bit, receiver on, modem lines and RTS/CTS ignored, raw input without echo or signals; the
// other settings stay as the line had them (all zero when they cannot be read). Whether the line took the
// settings is not looked at.
// Returns 0; -1 for a negative descriptor.
#include <termios.h>

#include "scheduler/backends/backend_zuvoautopower.h"

int UART2Setup(int fd)
{
    if (fd < 0) {
        return -1;
    }
    struct termios tio {};
    if (tcgetattr(fd, &tio) != 0) {
        tio = termios{};
    }
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE);
    tio.c_cflag |= CS8;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    tio.c_lflag = 0;
    tcsetattr(fd, TCSANOW, &tio);
    return 0;
}
