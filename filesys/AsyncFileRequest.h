// Asynchronous reads: the result record callbacks receive, and the queued request.
#pragma once
#include "foundation/String.h"

#include "foundation/CallbackList.h"

#include <cstdint>

struct AsyncFileResult {
    AsyncFileResult(); // deadline: the frame clock's current time plus one second

    // Sets the deadline to the frame clock's current time plus `seconds`.
    void SetDelay(float seconds);

    uintptr_t mOwnerKey = 0;  // identifies the requester
    float mDeadline = 0.0f;   // frame-clock seconds by which the data is wanted
    String mFileName;         // resolved through the search list
    int32_t mOffset = 0;      // where to start reading
    int32_t mSize = 0;        // bytes to read; 0 reads to the end and stores the count back
    void* mpBuffer = nullptr; // null: the file system allocates it and frees it after the callbacks
    uint64_t mUserData[4] = {};
    bool mbDone = false; // true only when every asked byte was read
};

struct AsyncFileRequest {
    // Functions taking `const AsyncFileResult&`; they run on the main thread when the request is
    // delivered. The list owns them.
    bool AddCallback(FunctionBase* callback) { return mCallbacks.Add(callback); }

    int32_t mRefCount = 0; // for the requester's own pointers; the file system never reads it
    AsyncFileResult mParams;
    CallbackList mCallbacks;
    bool mbDone = false;
    bool mbOwnsBuffer = false;
    // Where the lookup at queueing found the file on the disk (empty when it is not in a plain folder),
    // and the generations it was found under: while both stand still the read opens that path itself
    // instead of looking the name up again (FileSys_Directory::LocateFile).
    std::string mOsPath;
    // The file's size as that lookup saw it (-1: not a plain file): a read to the end tries it first and
    // keeps it only when the file still ends there (see ReadByFoundPath).
    int64_t mSizeHint = -1;
    uint64_t mMountGeneration = 0;
    uint64_t mDiskGeneration = 0;
};
