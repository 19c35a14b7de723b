// Puts a deep copy of the template section (texts, flag, copies of both port lists; not its next) at the head
// of *ppList. Returns 0; -1 with 0x0D00 or 0x0200.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using zuvo::platform::Log;

int ZUVOServiceComposeSectionInfo(const ZUVO_SERVICE_CONF_SECTION *pTemplate, ZUVO_SERVICE_CONF_SECTION **ppList)
{
    if (pTemplate == nullptr || ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    auto *section = static_cast<ZUVO_SERVICE_CONF_SECTION *>(std::calloc(1, sizeof(ZUVO_SERVICE_CONF_SECTION)));
    if (section == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        Log(LOG_ERR, "%s:%d Failed to allocate ZUVO_SERVICE_CONF_SECTION! " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    *section = *pTemplate;
    section->pSrcPorts = nullptr;
    section->pDstPorts = nullptr;
    section->next = nullptr;
    if (ZUVOServicePortListDup(&section->pSrcPorts, pTemplate->pSrcPorts) != 0 ||
        ZUVOServicePortListDup(&section->pDstPorts, pTemplate->pDstPorts) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        Log(LOG_ERR, "%s:%d Failed to allocate for service, zuvoerr=" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
        ZUVOServiceSectionListFree(section);
        return -1;
    }
    // The texts of a template filled by hand may lack their end.
    section->szName[sizeof section->szName - 1] = '\0';
    section->szTitleKeySection[sizeof section->szTitleKeySection - 1] = '\0';
    section->szTitleKey[sizeof section->szTitleKey - 1] = '\0';
    section->szTitle[sizeof section->szTitle - 1] = '\0';
    section->szDescKeySection[sizeof section->szDescKeySection - 1] = '\0';
    section->szDescKey[sizeof section->szDescKey - 1] = '\0';
    section->szDesc[sizeof section->szDesc - 1] = '\0';
    section->next = *ppList;
    *ppList = section;
    return 0;
}
