#include "updater/updater_lib/staging/staging.h"

// The progress value of a decompression that has written llTargetBytes of an archive whose extracted size the
// update gives as llExtractSizeKB. The stage's share of the progress ends at 70, so a size that the update
// understated never shows more; an unknown size shows 0.
int UPDTArchiveProgress(int64_t llTargetBytes, int64_t llExtractSizeKB)
{
    constexpr int kStageShare = 70;
    if (llExtractSizeKB <= 0 || llTargetBytes <= 0) {
        return 0;
    }
    int64_t percent = llTargetBytes / 1024 * 100 / llExtractSizeKB;
    // 70 % in whole numbers: the exact value of the fraction, which a binary 0.7 can miss by one.
    return percent >= 100 ? kStageShare : static_cast<int>(percent * kStageShare / 100);
}
