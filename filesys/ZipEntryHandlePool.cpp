// The eight zip readers that the open entries of one zip file take turns with.
#include "filesys/ZipReader.h"

#include "foundation/Console.h"

ZipEntryHandlePool::~ZipEntryHandlePool() {
    for (Slot& slot : mSlots)
        if (slot.mHandle)
            unzClose(slot.mHandle);
}

int ZipEntryHandlePool::Take(const String& entryName) {
    int taken = -1;
    {
        CriticalSectionLock lock(&mLock);
        for (int i = 0; i < kHandleCount && taken < 0; ++i)
            if (!mSlots[i].mbInUse) {
                mSlots[i].mbInUse = true;
                taken = i;
            }
    }
    if (taken < 0) {
        ConsoleLine(eConsoleError, "FileSystem") << "Cannot open \"" << entryName << "\" of " << mZipName
                                                 << ": all " << kHandleCount << " of its readers are in use";
        return -1;
    }
    // Opened outside the lock: opening reads through the file system, which has locks of its own.
    Slot& slot = mSlots[taken];
    if (!slot.mHandle)
        slot.mHandle = OpenZipReader(mZipName);
    if (!slot.mHandle) {
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot open \"" << entryName << "\": the zip file " << mZipName << " cannot be read again";
        Give(taken);
        return -1;
    }
    return taken;
}

void ZipEntryHandlePool::Give(int slot) {
    if (slot < 0 || slot >= kHandleCount)
        return;
    CriticalSectionLock lock(&mLock);
    mSlots[slot].mbInUse = false;
}
