// The counted link an owner of entry streams (an archive, a zip's directory) shares with its open entries.
#pragma once
#include "foundation/CriticalSection.h"
#include "foundation/LinkedList.h"

#include <atomic>
#include <cstdint>

// Counted so that it outlives whichever of the owner and its open entries goes last: the owner holds one
// reference, each open entry another. An entry reaches its owner through the link alone, so an entry
// left open when its owner goes finds the owner gone instead of touching freed memory. `Link` is the
// link type deriving from this one (deleted as such with the last reference), `Entry` the entry stream.
template <class Link, class Entry> struct EntryLink {
    EntryLink() = default;
    EntryLink(const EntryLink&) = delete;
    EntryLink& operator=(const EntryLink&) = delete;

    CriticalSection mLock;               // the owner's lock; guards mFiles and their owners
    LinkedList<Entry> mFiles;            // the open entries
    std::atomic<int32_t> mReferences{1}; // the owner's, and one per open entry

    void AddRef() { mReferences.fetch_add(1); }
    void Release() {
        if (mReferences.fetch_sub(1) == 1)
            delete static_cast<Link*>(this);
    }

    // Lists the entry among the open ones; `held`, the entry's own pointer to its link, then holds a
    // reference.
    void Attach(Entry& entry, Link*& held) {
        CriticalSectionLock lock(&mLock);
        AddRef();
        mFiles.PushTail(&entry);
        held = static_cast<Link*>(this);
    }
    // Takes the entry off the link `held` points to, if any, and lets go of that reference.
    static void Detach(Entry& entry, Link*& held) {
        Link* const link = held;
        if (!link)
            return;
        {
            CriticalSectionLock lock(&link->mLock);
            link->mFiles.Remove(&entry);
            held = nullptr;
        }
        link->Release();
    }
};
