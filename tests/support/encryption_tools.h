// Stand-ins of the tools behind an encrypted share, each able to fail the way the real one can: by its exit
// status, and by what it leaves behind (a mount that did or did not happen, a key file that was or was not
// written).
#pragma once

namespace zuvo::test {

// The mount helper ("<lower> <share> -o <options>", the key on standard input, which is recorded): with
// bMount the lower folder is bind-mounted on the share path, as the decrypted view would be; exits status.
void InstallEncMountTool(int status = 0, bool bMount = true);
// "/bin/umount -fk <share>": with bUnmount the share path is unmounted; exits status.
void InstallEncUmountTool(int status = 0, bool bUnmount = true);
// The wrap, unwrap and rewrap tools. The wrap tool keeps the passphrase and the value in the file it is given
// (with bWrite; without, it leaves the file as it found it) and exits status; the unwrap tool gives the value
// back only for the same passphrase; the rewrap tool changes the passphrase when the old one is right.
void InstallEncKeyTools(int wrapStatus = 0, bool bWrite = true);
// Every tool behind an encrypted share as above, each succeeding, with the key tool and the administrator
// notification tool.
void InstallEncryptionTools();
// Wraps szKey into the key file of share szName through the library's key-wrap action; its result.
int KeyWrap(const char *szName, const char *szKey, int mode);

// The share model on its volumes with its encrypted shares and their tools: "music" and "photo" plain; "crypt"
// on /volume2 mounted, its view (a bind mount) over its lower folder; "safe" on /volume1 locked, with its empty
// mount point. Each encrypted share has its key file and one backup of it, dated an earlier day, as on an
// appliance; "photo" has the key file that the caller of its encryption writes first.
void LayOutEncryptedShareModel();

} // namespace zuvo::test
