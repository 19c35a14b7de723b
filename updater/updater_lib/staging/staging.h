// Staging of an update on the volume for the new system to pick up at its next start: the root-file-system
// archive "hda1.tgz" (decompressed into "ZuvoUpgrade.tar" when the volume has room, else moved as
// "ZuvoUpgrade.tar.gz"), the package directory and the index database; then the copy of the boot images, the
// updater and "VERSION" into "/.zuvo/patch" of the system partition, where a later system migration finds
// them. Only the archive can fail the update; everything after it is logged and skipped.
#pragma once

#include <stdint.h>

#include "updater/updater_lib/analysis/analysis.h"

#ifdef __cplusplus
extern "C" {
#endif

#define UPDT_ARCHIVE "hda1.tgz"
#define UPDT_PACKAGES "packages"
#define UPDT_INDEXDB "indexdb.tgz"
#define UPDT_STAGED_TAR "ZuvoUpgrade.tar"
#define UPDT_STAGED_TGZ "ZuvoUpgrade.tar.gz"
#define UPDT_STAGED_PACKAGES "ZuvoUpgradePackages"
#define UPDT_STAGED_INDEXDB "ZuvoUpgradeIndexdb.tgz"
#define UPDT_SYSTEM_PATCH_DIR "/.zuvo/patch" // under UPDT_ROOT_MOUNT_DIR

// The stage as the update run calls it (not with -g or -r): UPDTStageArchive, then, when it succeeded,
// UPDTStagePackages and UPDTSystemMigrationCopy. fDecompress is the run's -x; pVer the update's version record
// as the analysis read it (its three extract sizes; NULL counts as sizes of 0). Writes progress 'C' up to 70.
// Returns 0, or -1 when the archive could not be staged: what was staged has been removed and "Fail to
// move/extract hda1 and packages!!" logged; the run then sets code 26 and goes on at its roll-back step.
int UPDTStagePatchFiles(int fDecompress, const UPDT_PATCH_VERSION *pVer);

// Stages "<gszPatchDir>/hda1.tgz" on gszVolume: decompressed with xz in a child process while the progress
// follows the target's growth (with fDecompress, or when the volume's free space exceeds the three extract
// sizes by more than 10,239 KB), else moved; then progress 'C' 70. An update without the archive stages
// nothing and succeeds. Returns 0, or -1 after removing the staged files, as UPDTStagePatchFiles.
int UPDTStageArchive(int fDecompress, const UPDT_PATCH_VERSION *pVer);

// Moves "packages" and "indexdb.tgz" of the update directory, where present, to "ZuvoUpgradePackages" and
// "ZuvoUpgradeIndexdb.tgz" of the volume. Failures are logged only.
void UPDTStagePackages(void);

// Mounts the system device at "/tmpRoot" and replaces "/tmpRoot/.zuvo/patch" by copies of "zImage",
// "rd.bin", "updater" and "VERSION" of the update directory; unmounts "/tmpRoot" at the end. Failures are
// logged only; a system partition that cannot be mounted is left as it is.
void UPDTSystemMigrationCopy(void);

// The progress value while the archive is decompressed: 70 % of the share of the extract size (in KB) that
// the target (in bytes) has reached, at most 70; 0 when the extract size is unknown (0 or negative).
int UPDTArchiveProgress(int64_t llTargetBytes, int64_t llExtractSizeKB);

#ifdef __cplusplus
}
#endif
