// Helpers of the migration steps that bring the backup applications' configuration forward.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Turns the share list "bkp_shares" of every section of szFile into the folder list "bkp_folders". 0 (also
// for a file that does not exist); -1 at the first section that has neither key.
int UpdateBkpConfSharesToFolders(const char *szFile);
// Marks the archived folders of every folder-based backup destination for a metadata refresh. 0; -1 when
// the shares cannot be listed.
int UpdateShareArchiveMeta(void);
// Creates the refresh marker ".MetaUpdate" (mode 0777) in the copy, kept in szFolder of the share at
// szSharePath, of the archived folder szArchivedPath; a whole share gets none. 0; -1.
int TouchFolderMetaUpdate(const char *szSharePath, const char *szFolder, const char *szArchivedPath);

#ifdef __cplusplus
}
#endif
