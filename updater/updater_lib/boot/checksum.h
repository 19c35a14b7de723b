// The checksum list "checksum.zuvo" of the boot partition (and of an update): one line per file with the CRC
// and size that "/usr/bin/cksum -o 3" prints, the file name, a sample position field and the sum of four
// sampled bytes, optionally closed by the totals line "#Zuvocksum <sizes> <positions> <sums>". The verifier
// tells whether a directory still holds exactly what its list describes; it reports through its result
// (a core error code, or 0) and never touches the error record.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_CHECKSUM_LIST "checksum.zuvo"
#define ZUVO_CHECKSUM_TOOL "/usr/bin/cksum"
#define ZUVO_CHECKSUM_TOTALS_KEYWORD "Zuvocksum"

// Result codes of the verifier (the core library's code space).
enum {
    ZUVO_CHECKSUM_OK = 0,
    ZUVO_CHECKSUM_ERR_OPEN = 0x0900,     // the list, the CRC output or a listed file cannot be opened
    ZUVO_CHECKSUM_ERR_READ = 0x0A00,     // fewer sample bytes could be read than needed
    ZUVO_CHECKSUM_ERR_SEEK = 0x2600,     // seeking to the sample position failed
    ZUVO_CHECKSUM_ERR_STAT = 0x2700,     // a listed file does not exist
    ZUVO_CHECKSUM_ERR_NO_DIR = 0x3100,   // no directory was given
    ZUVO_CHECKSUM_ERR_POSITION = 0x3200, // a sample position field is smaller than the file's size
    ZUVO_CHECKSUM_ERR_MISMATCH = 0x3800, // a field or the totals differ, a line is malformed, no file line
    ZUVO_CHECKSUM_ERR_CRC_TOOL = 0x8100, // the CRC command failed
};

// Verifies szDir against its "checksum.zuvo" without requiring the totals line. Returns 0x3100 for a NULL or
// empty szDir, else the result of ZUVOChecksumListVerify.
int ZUVOBootChecksumVerify(const char *szDir);

// Verifies every file line of "<szDir>/checksum.zuvo" up to the totals line; with fTotalsRequired the list
// must end in a matching totals line. Returns 0 or one of the codes above.
int ZUVOChecksumListVerify(const char *szDir, int fTotalsRequired);

// Computes the sample values of one file: *pPosition holds the list's position field on entry (negative: a
// random position) and the sampled position on return; *pSum the sum of the sampled bytes; *pSize the size
// (low 32 bits). Devices, FIFOs, empty files and links get their fixed values. Returns 0 or a code above.
int ChecksumFileStat(const char *szPath, int *pPosition, int *pSum, int *pSize);

// Compares the first two tokens of the CRC output of the last file checked (the output of "cksum -o 3", or
// the fixed "0 0" of files without content) with szCrc and szSize as text. Returns 0, 0x0900 when the output
// cannot be opened, 0x3800 when it differs or is missing.
int ChecksumResultCompare(const char *szCrc, const char *szSize);

#ifdef __cplusplus
}

namespace zuvo::updater::checksum {

// The file that receives the CRC output of one verification (a private temporary file while a verification
// runs); ChecksumResultCompare reads it.
void SetResultFile(const char *szPath);
const char *ResultFile();

} // namespace zuvo::updater::checksum
#endif
