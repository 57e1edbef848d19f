// Serialisation through type descriptions: the default member-wise operation and the entry for callers.
#pragma once
#include <cstdint>

#include "object/MetaOperation.h"

class MetaStream;

// Default of operation 20: class-table entry (writing) or layout check (reading), then every serialisable
// member in order, each inside a sized block unless its type or record says otherwise. Answers 1, 0 on a
// failed stream, 2 for a type or member that is not serialised.
int DefaultMetaOperation_Serialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                   void* userData);

// The object cache's load heartbeat: the default serialiser calls it (with false) first thing, so that a
// long load keeps the cache's housekeeping going. Null (the start) calls nothing.
using MetaLoadHeartbeatFn = void (*)(bool);
void SetMetaLoadHeartbeat(MetaLoadHeartbeatFn fn);

// Runs the type's operation 20 (or the default) on a root object; true when the stream has no error.
bool PerformMetaSerialize(MetaStream& stream, void* obj, MetaClassDescription* desc);

// Reads one root object as a whole: into a copy of `obj` made through its description, which replaces
// `obj` only when the read succeeded, so members that streams never hold keep their values. A failed read
// (a stream that ends early, a damaged block, a layout the stream does not know) leaves `obj` as it was,
// sets the stream's error and is reported on the console once. A type reflection cannot make (its New
// answers null) cannot be read aside and fails the same way.
bool PerformMetaReadWhole(MetaStream& stream, void* obj, MetaClassDescription* desc);

class String;

// A named resource to load (operation 25) or to find (operation 44).
struct MetaLoadRequest {
    const String* mpName = nullptr; // the resource name
    const void* mpSource = nullptr; // optional bytes to read instead of the file system
    uint32_t mSourceSize = 0;
    uint32_t mBytesConsumed = 0; // out
    void* mpObject = nullptr;    // out: the new object (owned by the caller), null on failure
    bool mbLoaded = false;       // out
    bool mbFound = false;        // out (operation 44)
};

// Default of operation 25: a new object of the type read from a stream over the named file (or the
// in-memory source). True when the stream had no error: a name that no folder holds answers true with
// nothing loaded (mbLoaded false), a damaged stream false. A failed load keeps no half-read object.
int DefaultMetaOperation_Load(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                              void* userData);
// Default of operation 44: found when the name holds no wildcard and the file system has the file.
int DefaultMetaOperation_Locate(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                void* userData);
