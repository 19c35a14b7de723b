/*
 * Tracks boot lock and install flag ownership in one static record; queries compare the stored id
 * with getpid(), and 0, meaning unheld, never matches.
 */
#include <unistd.h>

#include "updater/boot_lock.h"

namespace zuvo::updater::bootlock {

Holdings &Held()
{
    static Holdings held;
    return held;
}

bool Holdings::lock() const
{
    return lockHolder == getpid();
}

bool Holdings::installFlag() const
{
    return installFlagHolder == getpid();
}

void Holdings::setLock(bool held)
{
    lockHolder = held ? getpid() : 0;
}

void Holdings::setInstallFlag(bool held)
{
    installFlagHolder = held ? getpid() : 0;
}

} // namespace zuvo::updater::bootlock
