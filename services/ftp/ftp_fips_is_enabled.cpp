// Whether the FTP server runs in FIPS mode (ftp_enable_fips). Returns 1 for "yes", 0 otherwise, -1 when the
// settings file cannot be read.
#include "services/ftp/ftp_internal.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::services::ftp;

int ZUVOFtpFipsIsEnabled(void)
{
    int on = 0;
    return ReadFlag("ftp_enable_fips", &on) == 0 ? on : -1;
}
