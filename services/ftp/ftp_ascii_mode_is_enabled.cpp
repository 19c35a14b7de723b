// Whether the FTP server offers ASCII transfers (ftp_enable_ascii_mode). Returns 1 for "yes", else 0.
#include "services/ftp/ftp_internal.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::services::ftp;

int ZUVOFtpAsciiModeIsEnabled(void)
{
    int on = 0;
    return ReadFlag("ftp_enable_ascii_mode", &on) == 0 ? on : 0;
}
