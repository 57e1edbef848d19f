// Numbered meta operations: ids, the one callback signature, the per-type records and the defaults.
#pragma once
#include <cstdint>

class MetaClassDescription;
class MetaMemberDescription;
class String;

// Ids of the operations this layer knows by name; other subsystems use further ids (2, 4, 16, 17,
// 29-32, 34, 39, 53, 59), which are stored and found like these.
enum MetaOperationId : int32_t {
    eMetaOp_SetObjectInfo = 0,
    eMetaOp_PlayOnController = 3,
    eMetaOp_ConvertFrom = 6,
    eMetaOp_CreateAnimMixer = 7,
    eMetaOp_Equivalence = 9,
    eMetaOp_FromString = 10,
    eMetaOp_GetLength = 11,
    eMetaOp_Interpolate = 12,
    eMetaOp_LoadDependentResources = 13,
    eMetaOp_CheckState = 15,
    eMetaOp_ScriptLock = 18,
    eMetaOp_ScriptUnlock = 19,
    eMetaOp_Serialize = 20,
    eMetaOp_GetVersionInfo = 21,
    eMetaOp_SetObjectName = 22,
    eMetaOp_ToString = 23,
    eMetaOp_GetObjectName = 24,
    eMetaOp_Load = 25,
    eMetaOp_Unlock = 26,
    eMetaOp_Lock = 27,
    eMetaOp_CollectTyped = 28,
    eMetaOp_Comparison = 41,
    eMetaOp_Arithmetic = 42,
    eMetaOp_Locate = 44,
    eMetaOp_CreateComputedValue = 48,
    // A float (the user data) handed to every resource an object holds through handles: property sets and
    // scenes pass it on and answer 1, a handle answers 0; a type without it answers 2.
    eMetaOp_VisitHandles = 54,
};

// What a callback answers.
enum MetaOpResult : int {
    eMetaOp_Fail = 0,    // failed or not handled
    eMetaOp_Succeed = 1, // done
    eMetaOp_Invalid = 2, // not applicable to this type
};

// Every operation: (object or first operand, its description, the member it was reached through or
// null at top level, operation-specific user data).
using MetaOperationFn = int (*)(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                void* userData);

// One caller-owned record per (type, id); linked into the type's list by AddOperation.
struct MetaOperation {
    int32_t id = 0;
    MetaOperationFn mpOpFn = nullptr;
    MetaOperation* mpNext = nullptr;
};

// Marker ids many types of other subsystems register (with MetaOperationAnswerDone): asked by the
// editors, with no meaning of their own here.
inline constexpr int32_t kMetaOpMarker4 = 4;
inline constexpr int32_t kMetaOpMarker34 = 34;

// A callback that does nothing and answers 1: marker operations, and operations a type carries with
// nothing to do (a container's to-text, a container base's script lock).
int MetaOperationAnswerDone(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                            void* userData);

// The function a caller runs when a type has no callback for `id`; null when the id has none.
// Upper units install the defaults they own (serialise, equivalence, convert, load...).
MetaOperationFn GetMetaOperationDefault(int32_t id);
void SetMetaOperationDefault(int32_t id, MetaOperationFn fn);
// The readable name of a known id ("MetaOperation_Serialize"), null for others.
const char* GetMetaOperationName(int32_t id);

// The text of a map key: its type's to-text operation (23) into a fresh String; empty when the type
// has none or it writes nothing. Installed as the containers' key-text hook.
String MetaKeyToText(const void* key, MetaClassDescription* keyType);

// Runs the type's callback for `id`, or the default when it has none; answers 0 when neither exists.
int RunMetaOperation(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, int32_t id,
                     void* userData);
