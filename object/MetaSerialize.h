// Serialisation through type descriptions: the default member-wise operation and the entry for callers.
#pragma once
#include "object/MetaOperation.h"

class MetaStream;

// Default of operation 20: class-table entry (writing) or layout check (reading), then every serialisable
// member in order, each inside a sized block unless its type or record says otherwise. Answers 1, 0 on a
// failed stream, 2 for a type or member that is not serialised.
int DefaultMetaOperation_Serialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                   void* userData);

// Runs the type's operation 20 (or the default) on a root object; true when the stream has no error.
bool PerformMetaSerialize(MetaStream& stream, void* obj, MetaClassDescription* desc);
