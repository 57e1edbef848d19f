// The eight zip readers that the open entries of one zip file take turns with.
#include "filesys/ZipReader.h"

#include "foundation/Console.h"

ZipEntryHandlePool::~ZipEntryHandlePool() {
    CloseAll();
}

int ZipEntryHandlePool::Take(const String& entryName) {
    int taken = -1;
    {
        CriticalSectionLock lock(&mLock);
        for (int i = 0; i < kHandleCount && taken < 0 && !mbClosed; ++i)
            if (!mSlots[i].mbInUse) {
                mSlots[i].mbInUse = true;
                taken = i;
            }
    }
    if (mbClosed) {
        Give(taken);
        ConsoleLine(eConsoleError, "FileSystem")
            << "Cannot open \"" << entryName << "\": the zip file " << mZipName << " is unmounted";
        return -1;
    }
    if (taken < 0) {
        ConsoleLine(eConsoleError, "FileSystem") << "Cannot open \"" << entryName << "\" of " << mZipName
                                                 << ": all " << kHandleCount << " of its readers are in use";
        return -1;
    }
    // Opened outside the pool's lock: opening reads through the file system, which has locks of its
    // own. Under the slot's, so that a CloseAll that began meanwhile closes what is opened here.
    bool opened;
    {
        Slot& slot = mSlots[taken];
        CriticalSectionLock use(&slot.mUseLock);
        if (!slot.mHandle && !mbClosed)
            slot.mHandle = OpenZipReader(mZipName);
        opened = slot.mHandle != nullptr;
    }
    if (!opened) {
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

void ZipEntryHandlePool::CloseAll() {
    mbClosed = true;
    for (Slot& slot : mSlots) {
        CriticalSectionLock use(&slot.mUseLock);
        if (slot.mHandle)
            unzClose(slot.mHandle);
        slot.mHandle = nullptr;
    }
}
