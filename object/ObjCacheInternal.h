// What the object cache's own units share: the 256 name trees (a name's bucket is the top byte of the
// CRC-32 of its lower-cased bytes, the byte its record also keeps in the top of its flags) and the walk
// over the global list of records.
#pragma once
#include "foundation/IntrusiveSet.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"

using BucketTree = IntrusiveSet<String, HandleObjectInfo, HandleObjectInfoBucketTag, StringLess>;

struct ObjCacheManager::Buckets {
    BucketTree mTrees[kBucketCount];
};

// `lowerName` is already lower-cased.
inline uint32_t BucketOf(const String& lowerName) {
    return lowerName.CRC32(true) >> HandleObjectInfo::kBucketShift;
}

// Calls fn on every record of the global list in order. fn may move or unregister the record it is
// given (and free it): the next one is read first.
template <class Fn> void ForEachRecord(Fn fn) {
    for (HandleObjectInfo* r = HandleObjectInfo::GetList().GetHead(); r;) {
        HandleObjectInfo* const next = LinkedList<HandleObjectInfo>::GetNext(r);
        fn(r);
        r = next;
    }
}
