// Shared pieces of the samba and name-service migration steps.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 1 when smb.conf says the appliance is a member of a Windows domain, else 0 (also when it cannot be told).
int IsDomainEnabled(void);
// Drops "max protocol" from the [global] section of the smb.conf file. 0 when the section holds no such key
// afterwards; -1 (the section missing or empty, the rewrite failed).
int RemoveSmbConfMaxProtocol(const char *szFile);

#ifdef __cplusplus
}
#endif
