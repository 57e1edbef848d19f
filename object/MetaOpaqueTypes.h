// Type descriptions of records that reflection only holds and copies: size and object functions, no
// members, no operations, so the default operations treat them as opaque values of their size.
#pragma once
#include "foundation/PerfCounter.h"
#include "foundation/ThreadPool.h"
#include "object/MetaClassGetter.h"

struct AsyncFileResult;
struct SerializedVersionInfo;
class FileSys_Directory;
// The base that every object held through a Ptr is known as; its pointers are never serialised.
class PtrBase;
template <class T> class Ptr;

template <> MetaClassDescription* GetMetaClassDescription<AsyncFileResult>();
template <> MetaClassDescription* GetMetaClassDescription<ThreadPool_Default::WorkItem>();
// PerfCounter: reflection makes none (New answers null); Delete and Destroy leave the counter list.
template <> MetaClassDescription* GetMetaClassDescription<PerfCounter>();
template <> MetaClassDescription* GetMetaClassDescription<PerfCounter::ChildCallInfo>();
template <> MetaClassDescription* GetMetaClassDescription<SerializedVersionInfo>();
// Ptr<PtrBase>: flag 0x1 (never serialised), so its members are left out of streams and checksums.
template <> MetaClassDescription* GetMetaClassDescription<Ptr<PtrBase>>();
template <> MetaClassDescription* GetMetaClassDescription<FileSys_Directory*>();
template <> MetaClassDescription* GetMetaClassDescription<PerfCounter*>();
template <> MetaClassDescription* GetMetaClassDescription<void*>();
