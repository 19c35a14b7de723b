// Internals of the share set shared by its callers inside the library.
#pragma once

#include <cstdint>

#include "zuvoshares/share.h"

namespace zuvo::shares::set {

// Stores the share szName again with only the flag bits of mask changed to those of bits, on the record
// that the store itself reads under the exclusive smb lock, so that a change another process made since
// pRead was read is kept. Fails with 0x1400 when the stored share no longer has pRead's name or path: a
// flag change never moves or renames a share. 0; -1 with the error record set.
int ShareSetFlags(const ZUVOSHARE *pRead, uint32_t mask, uint32_t bits);

// ShareSetFlags of the encryption status bits alone, on a share of any volume, even a read-only one: the store
// touches no folder, and a lock must be able to record what it did.
int ShareSetStatus(const ZUVOSHARE *pRead, uint32_t status);

} // namespace zuvo::shares::set
