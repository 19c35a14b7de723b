// Internals of the file-index queue: the absolute form of a path, the paths that may be indexed, and the
// recycle-bin test.
#pragma once

#include "zuvoshares/index.h"
#include "zuvoshares/share.h"

extern "C" {

// A newly allocated absolute form of szPath (resolved when it exists), which the caller frees; NULL (0x0D00
// longer than 4095 characters, or no memory).
char *IndexFindexShareAttrGet(const char *szPath);
// 1 when an absolute path may be indexed at all: below a volume root and outside every metadata file, else 0.
int IndexFindexIsValidPath(const char *szPath);
// 1 when szPath lies in the recycle bin of the share at szSharePath, else 0.
int IndexFindexIsInRecycle(const char *szSharePath, const char *szPath);

// Writes one line to the media-index queue and wakes the daemon. 0; -1.
int IndexQueueAppend(const char *szPath, const char *szPath2, int mode, const char *szUser, int flag);
// The path to queue: a relative path made absolute, a path under "/var/services/homes/" resolved. szBuf when
// it was written, else szPath; NULL for missing arguments or a path that does not fit.
const char *IndexHomePathMap(const char *szPath, char *szBuf, int cbBuf);
// 1 when media indexing covers the path; *pInRecycle tells whether it lies in a recycle bin.
int IndexPersonalLibraryEnabled(const char *szPath, int *pInRecycle);
// 1 when the path begins "/volume" and its second component is "homes" (ignoring case).
int IndexIsPersonalHomePath(const char *szPath);
// 1 when the path lies in folder szFolder of the home of the user who owns it (the owner's name copied into
// szOwner when given), else 0.
int IndexHomeCheck(const char *szPath, const char *szFolder, char *szOwner, int cbOwner);

} // extern "C"

namespace zuvo::shares::index {

// The time ZUVOIndexFindexNotify gives the daemon to take its connection and record and to answer, spent in
// rounds of the platform's wait: a listener that never answers fails the call (0x0A00) instead of holding it.
inline constexpr unsigned kFindexNotifyWaitMs = 10000;
inline constexpr unsigned kFindexNotifyRoundMs = 100;

// The support flags, in the order IndexSupportFlagsInit reads them: -1 until read, then 0 or 1 for the life
// of the process.
enum Flag { kPhoto, kMediaService, kVideo, kPhotoPersonal, kFileIndex, kFlagCount };
// Queues a re-index of the whole share whose folder is szSharePath, without a share lookup. 0; -1.
int FindexQueueReindex(const char *szSharePath);
// ZUVOShareFindexSet for the share of this record, without looking it up: a change that failed because
// another process holds the share database puts its index back with it.
int ShareFindexSetRecord(int mode, const char *szName, const ZUVOSHARE *pShare);
// Reads one flag on first use; returns 0 or 1.
int SupportFlag(int which);
// The media-indexing flag that IndexSupportFlagsInit derives; -1 until then.
extern int g_mediaIndex;

} // namespace zuvo::shares::index
