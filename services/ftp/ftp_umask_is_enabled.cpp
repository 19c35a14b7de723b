// Whether the FTP server applies the configured umask (ftp_enable_umask). Returns 1 for "yes", else 0.
#include "services/ftp/ftp_internal.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::services::ftp;

int ZUVOFtpUmaskIsEnabled(void)
{
    int on = 0;
    return ReadFlag("ftp_enable_umask", &on) == 0 ? on : 0;
}
