// User-data records of the numbered operations, and the operations of the intrinsic types.
#pragma once
#include <cstdint>

#include "object/MetaOperation.h"

class MetaClassDescription;

struct MetaConvertFrom { // 6: the object is the destination
    const void* mpFromObject = nullptr;
    MetaClassDescription* mpFromDesc = nullptr;
};
struct MetaEquivalence { // 9
    bool mbEqual = false;
    const void* mpOther = nullptr;
};
struct MetaInterpolate { // 12: the object becomes the blend of itself and the other
    float mFactor = 0.0f;
    const void* mpOther = nullptr;
};
struct MetaCheckState { // 15
    uint32_t mChecksum = 0;
    bool mbReport = false;
};
struct MetaComparison { // 41
    bool mbEqual = false;
    bool mbGreater = false;
    bool mbLess = false;
    const void* mpOther = nullptr;
};
struct MetaArithmetic { // 42: mode 0 adds, 1 subtracts
    int32_t mMode = 0;
    const void* mpOther = nullptr;
    void* mpResult = nullptr;
};

// The nine registration functions of the intrinsic types' operations; each may run more than once.
void RegisterCheckStateOperations();
void RegisterEquivalenceOperations();
void RegisterSerializeOperations();
void RegisterConvertFromOperations();
void RegisterToStringOperations();
void RegisterFromStringOperations();
void RegisterArithmeticOperations();
void RegisterComparisonOperations();
void RegisterInterpolateOperations();

// Defaults run when a type has no callback of its own.
int DefaultMetaOperation_Equivalence(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                     void* userData);
int DefaultMetaOperation_CheckState(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                    void* userData);
int DefaultMetaOperation_ToString(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                  void* userData);
int DefaultMetaOperation_ConvertFrom(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                     void* userData);
int DefaultMetaOperation_Comparison(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                    void* userData);
int DefaultMetaOperation_Arithmetic(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                    void* userData);
// The container part of the conversion default: element-wise between two containers (keys and values
// converted where their types differ); -1 when either side is not a container.
int ContainerConvertFrom(void* obj, MetaClassDescription* desc, const MetaConvertFrom& from);
// Installs the defaults above (and serialise and version info) in the operation table.
void InstallObjectOperationDefaults();

// Adds a callback to an existing description through a record owned by this unit (one per type and id,
// reused): the start-up registrations and other subsystems add operations to described types this way.
void AddStaticMetaOperation(MetaClassDescription* desc, int32_t id, MetaOperationFn fn);

// 28: collects the objects of one type (and, with flag 0x2, of types derived from it) inside an object.
struct CollectTypedArray {
    enum : uint32_t { eCollectDerived = 0x2 };
    struct Items {
        int32_t mCount = 0;
        int32_t mCapacity = 0;
        void** mpItems = nullptr;
    };
    Items* mpArray = nullptr;
    MetaClassDescription* mpWanted = nullptr;
    uint32_t mFlags = 0;

    explicit CollectTypedArray(MetaClassDescription* wanted);
    ~CollectTypedArray() { Destroy(); }
    CollectTypedArray(const CollectTypedArray&) = delete;
    CollectTypedArray& operator=(const CollectTypedArray&) = delete;
    // Appends one object pointer; false when memory ran out.
    bool Append(void* obj);
    void Destroy();
};
int DefaultMetaOperation_CollectTyped(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                      void* userData);
