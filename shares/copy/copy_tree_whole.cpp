// The folder copy of the moves, which remove or replace a source only after a whole copy: a cancel or any entry
// left out fails the copy here, where the public copy gives 0.
#include "shares/copy/copy_internal.h"

namespace zuvo::shares::copy {

CopyReport *&ActiveCopyReport()
{
    thread_local CopyReport *report = nullptr;
    return report;
}

void NoteLeftOut(const char *path, const char *why)
{
    CopyReport *report = ActiveCopyReport();
    if (report == nullptr) {
        return;
    }
    if (report->leftOut++ == 0) {
        report->firstLeftOut = path != nullptr ? path : "";
        report->why = why;
    }
}

void NoteCancelled(const char *path)
{
    if (CopyReport *report = ActiveCopyReport()) {
        report->cancelled = true;
        NoteLeftOut(path, "cancelled");
    }
}

int CopyTreeWhole(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt)
{
    using zuvo::platform::Log;
    CopyReport report;
    CopyReport *outer = ActiveCopyReport();
    ActiveCopyReport() = &report;
    int rc = ZUVOCopyFileCopyDirectory(szSrc, szDst, pOpt);
    ActiveCopyReport() = outer;
    if (rc != 0) {
        return -1;
    }
    if (report.leftOut == 0) {
        return 0;
    }
    Log(LOG_ERR, "%s:%d Copy of %s to %s left out %ld entries, the first %s (%s)", __FILE_NAME__, __LINE__, szSrc,
        szDst, report.leftOut, report.firstLeftOut.c_str(), report.why.c_str());
    ZUVLC_ERR_SET(report.cancelled ? ZUVO_ERR_COPY_CANCELLED : ZUVO_ERR_COPY_COPY);
    return -1;
}

} // namespace zuvo::shares::copy
