// Type descriptions of records that reflection only holds and copies.
#include "object/MetaOpaqueTypes.h"

#include "filesys/AsyncFileRequest.h"
#include "foundation/Ptr.h"
#include "object/MetaClassTable.h"
#include "object/SerializedVersionInfo.h"

namespace {

// Counters are made by the code that owns them; reflection may only end one.
void DeleteCounter(void* p) {
    // Uses delete rather than GlobalHeap::Free, so the counter must come from a matching new. A
    // null pointer needs no test here because delete accepts it.
    delete static_cast<PerfCounter*>(p);
}
// Ends the counter but leaves its storage to the caller. Unlike delete, an explicit destructor
// call on null is not allowed, hence the test.
void DestroyCounter(void* p) {
    if (p)
        static_cast<PerfCounter*>(p)->~PerfCounter();
}
// The slots are New, Delete, Construct, CopyConstruct, Destroy and the cast to the concrete
// object. The three that would make or copy a counter are null, which marks those operations as
// unavailable.
constexpr MetaObjectFunctionTable kCounterFunctions{nullptr, DeleteCounter,  nullptr,
                                                    nullptr, DestroyCounter, nullptr};

} // namespace

// With no kFunctions the type gets the kind that runs its own constructors and destructor. That
// needs the complete type, so its defining header has to be included above.
template <> struct MetaTypeTable<AsyncFileResult> {
    static constexpr const char* kName = "struct AsyncFileResult";
};
template <> struct MetaTypeTable<ThreadPool_Default::WorkItem> {
    static constexpr const char* kName = "struct ThreadPool_Default::WorkItem";
};
template <> struct MetaTypeTable<PerfCounter> {
    static constexpr const char* kName = "class PerfCounter";
    // Without this line the default kind would apply, and reflection could then make and copy
    // counters.
    static constexpr const MetaObjectFunctionTable* kFunctions = &kCounterFunctions;
};
template <> struct MetaTypeTable<PerfCounter::ChildCallInfo> {
    static constexpr const char* kName = "struct PerfCounter::ChildCallInfo";
};
template <> struct MetaTypeTable<SerializedVersionInfo> {
    static constexpr const char* kName = "struct SerializedVersionInfo";
};
template <> struct MetaTypeTable<Ptr<PtrBase>> {
    static constexpr const char* kName = "class Ptr<class PtrBase>";
    // With this flag, GetSerializedType answers null for each member of this type, even when the
    // member itself carries no flag.
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
    // An explicit null is not the same as leaving the line out, which would select the kind for
    // values that own members.
    static constexpr const MetaObjectFunctionTable* kFunctions = nullptr;
};
// The described value is the pointer itself: copying it copies the address, and ending it leaves
// the directory untouched. The pointed-to class can therefore stay incomplete here.
template <> struct MetaTypeTable<FileSys_Directory*> {
    static constexpr const char* kName = "class FileSys_Directory *";
};
// Kept apart from the PerfCounter entry above: destroying a value of this type ends no counter,
// while Destroy on a PerfCounter runs its destructor.
template <> struct MetaTypeTable<PerfCounter*> {
    static constexpr const char* kName = "class PerfCounter *";
};
template <> struct MetaTypeTable<void*> { static constexpr const char* kName = "void *"; };

// The getters stand below the tables because each one instantiates its type's MetaTypeTable, and
// an explicit specialisation must be declared before its first use. A new type needs its table
// above, its getter here and a declaration in the header.
template <> MetaClassDescription* GetMetaClassDescription<AsyncFileResult>() {
    return MetaClassDescriptionFromTable<AsyncFileResult>();
}
template <> MetaClassDescription* GetMetaClassDescription<ThreadPool_Default::WorkItem>() {
    return MetaClassDescriptionFromTable<ThreadPool_Default::WorkItem>();
}
template <> MetaClassDescription* GetMetaClassDescription<PerfCounter>() {
    return MetaClassDescriptionFromTable<PerfCounter>();
}
template <> MetaClassDescription* GetMetaClassDescription<PerfCounter::ChildCallInfo>() {
    return MetaClassDescriptionFromTable<PerfCounter::ChildCallInfo>();
}
template <> MetaClassDescription* GetMetaClassDescription<SerializedVersionInfo>() {
    return MetaClassDescriptionFromTable<SerializedVersionInfo>();
}
template <> MetaClassDescription* GetMetaClassDescription<Ptr<PtrBase>>() {
    return MetaClassDescriptionFromTable<Ptr<PtrBase>>();
}
template <> MetaClassDescription* GetMetaClassDescription<FileSys_Directory*>() {
    return MetaClassDescriptionFromTable<FileSys_Directory*>();
}
template <> MetaClassDescription* GetMetaClassDescription<PerfCounter*>() {
    return MetaClassDescriptionFromTable<PerfCounter*>();
}
template <> MetaClassDescription* GetMetaClassDescription<void*>() {
    return MetaClassDescriptionFromTable<void*>();
}
