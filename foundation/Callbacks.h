// Callback objects: one callable target (free function or method) taking one argument, pooled.
#pragma once
#include "foundation/MetaTypeSeam.h"
#include "foundation/PoolElementSizes.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

// One callable target. Arguments arrive as {pointer to the value, description of its type}; every
// kind in the engine takes one argument and returns nothing.
class FunctionBase {
public:
    FunctionBase() = default;
    FunctionBase(const FunctionBase&) = delete;
    FunctionBase& operator=(const FunctionBase&) = delete;
    virtual ~FunctionBase();

    virtual bool Equals(const FunctionBase* other) const = 0;
    virtual const void* GetTargetObject() const;
    virtual MetaClassDescription* GetArg1Type() const;
    virtual MetaClassDescription* GetArg2Type() const;
    virtual MetaClassDescription* GetArg3Type() const;
    virtual MetaClassDescription* GetArg4Type() const;
    virtual void Call(const void* value1, MetaClassDescription* type1, const void* value2,
                      MetaClassDescription* type2, const void* value3, MetaClassDescription* type3,
                      const void* value4, MetaClassDescription* type4);
    virtual void Call(const void* value1, MetaClassDescription* type1, const void* value2,
                      MetaClassDescription* type2, const void* value3, MetaClassDescription* type3);
    virtual void Call(const void* value1, MetaClassDescription* type1, const void* value2,
                      MetaClassDescription* type2);
    virtual void Call(const void* value1, MetaClassDescription* type1) = 0;

    // Kinds without a pool of their own live on the global heap; null when it is exhausted.
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p);

    // The link of the CallbackList holding this callback; null while in none.
    FunctionBase* mpNext = nullptr;
};

namespace callback_detail {
// The general pool serving `bytes` (free-function and complex-method callbacks).
void* AllocSized(std::size_t bytes, const char* label) noexcept;
void FreeSized(void* p, std::size_t bytes) noexcept;
// The "FunctionBase" pool (method callbacks).
void* AllocFunctionBase(std::size_t bytes, const char* label) noexcept;
void FreeFunctionBase(void* p, std::size_t bytes) noexcept;

// How the argument is made from the value given to a call, one way per kind of parameter:
//   by value (numbers, bool, one-word enumeration holders, Handle<T>, records): a copy of *value, which
//     the call destroys after the target returns (a handle's reference count is back where it was);
//   by reference (const or not): the object at value itself;
//   a pointer: value itself (a controller callback is called with the controller).
template <class Arg> Arg ArgFrom(const void* value) {
    using Plain = std::remove_cvref_t<Arg>;
    if constexpr (std::is_reference_v<Arg>)
        return *static_cast<Plain*>(const_cast<void*>(value));
    else if constexpr (std::is_pointer_v<Arg>)
        return static_cast<Arg>(const_cast<void*>(value));
    else
        return *static_cast<const Plain*>(value);
}
// The described type of a parameter: the value's own type, the referenced type for references and
// pointers.
template <class Arg> using ArgType = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<Arg>>>;
} // namespace callback_detail

#define CV_CALLBACK_FORWARD_CALLS                                                                            \
    using FunctionBase::Call;                                                                                \
    void Call(const void* v1, MetaClassDescription* t1, const void*, MetaClassDescription*, const void*,     \
              MetaClassDescription*, const void*, MetaClassDescription*) override {                          \
        Call(v1, t1);                                                                                        \
    }                                                                                                        \
    void Call(const void* v1, MetaClassDescription* t1, const void*, MetaClassDescription*, const void*,     \
              MetaClassDescription*) override {                                                              \
        Call(v1, t1);                                                                                        \
    }                                                                                                        \
    void Call(const void* v1, MetaClassDescription* t1, const void*, MetaClassDescription*) override {       \
        Call(v1, t1);                                                                                        \
    }

template <class Signature> class FunctionImpl;

// A free function.
template <class Arg> class FunctionImpl<void(Arg)> final : public FunctionBase {
public:
    using Function = void (*)(Arg);
    explicit FunctionImpl(Function function) : mpFunction(function) {}

    bool Equals(const FunctionBase* other) const override {
        const FunctionImpl* const o = dynamic_cast<const FunctionImpl*>(other);
        return o && o->mpFunction == mpFunction;
    }
    MetaClassDescription* GetArg1Type() const override {
        return MetaTypeSeam<callback_detail::ArgType<Arg>>::Get();
    }
    CV_CALLBACK_FORWARD_CALLS
    // A null value has nothing to pass, and a value described as another type than the argument's is
    // not passed either (as for method callbacks): the target is not called.
    void Call(const void* value1, MetaClassDescription* type) override {
        if (!value1 || (type && type != GetArg1Type()))
            return;
        mpFunction(callback_detail::ArgFrom<Arg>(value1));
    }

    static void* operator new(std::size_t bytes) noexcept {
        return callback_detail::AllocSized(bytes, "FunctionImpl");
    }
    static void operator delete(void* p, std::size_t bytes) { callback_detail::FreeSized(p, bytes); }

private:
    Function mpFunction;
};

template <class Signature> class MethodImplBase;

// The common part of method callbacks: equal when object and method match, whatever the class.
template <class Arg> class MethodImplBase<void(Arg)> : public FunctionBase {
    struct Probe {};
    using AnyMethod = void (Probe::*)();

public:
    bool Equals(const FunctionBase* other) const override {
        const MethodImplBase* const o = dynamic_cast<const MethodImplBase*>(other);
        return o && o->mpObject == mpObject && std::memcmp(o->mMethod, mMethod, sizeof mMethod) == 0;
    }
    MetaClassDescription* GetArg1Type() const override {
        return MetaTypeSeam<callback_detail::ArgType<Arg>>::Get();
    }

protected:
    template <class Method> MethodImplBase(void* object, Method method) : mpObject(object) {
        static_assert(sizeof(Method) == sizeof(AnyMethod), "member pointers must share one size");
        std::memcpy(mMethod, &method, sizeof method);
    }
    // Calls the stored method, a `void (Target::*)(Arg)`, on the stored object taken as Target; a null
    // value has nothing to pass, and a value described as another type than the argument's is not
    // passed either: a property key written with the wrong type (a number where a colour belongs) must
    // not be read as the argument's type. An argument type with no description yet matches no described
    // value. (The method is copied into a local here: returning a member pointer by value from a helper
    // miscompiles under AddressSanitizer with this compiler.)
    template <class Target> void CallAs(const void* value1, MetaClassDescription* type = nullptr) const {
        if (!value1)
            return;
        if (type && type != this->GetArg1Type())
            return;
        void (Target::*method)(Arg);
        std::memcpy(&method, mMethod, sizeof method);
        Target* const object = static_cast<Target*>(mpObject);
        Arg&& argument = callback_detail::ArgFrom<Arg>(value1);
        (object->*method)(static_cast<Arg&&>(argument));
    }

    void* mpObject;
    alignas(AnyMethod) unsigned char mMethod[sizeof(AnyMethod)];
};

// A method of an object.
template <class Class, class Signature> class MethodOptimizedImpl;

template <class Class, class Arg>
class MethodOptimizedImpl<Class, void(Arg)> final : public MethodImplBase<void(Arg)> {
    using Base = MethodImplBase<void(Arg)>;

public:
    using Method = void (Class::*)(Arg);
    MethodOptimizedImpl(Class* object, Method method) : Base(object, method) {}

    const void* GetTargetObject() const override { return this->mpObject; }
    CV_CALLBACK_FORWARD_CALLS
    void Call(const void* value1, MetaClassDescription* type) override {
        this->template CallAs<Class>(value1, type);
    }

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p, std::size_t bytes) { callback_detail::FreeFunctionBase(p, bytes); }
};

// A method declared in a base (Declaring) of the target's class: the call goes to the object as
// Declaring, while the target object stays the object as given.
template <class Class, class Signature, class Declaring = Class> class MethodComplexImpl;

template <class Class, class Arg, class Declaring>
class MethodComplexImpl<Class, void(Arg), Declaring> final : public MethodImplBase<void(Arg)> {
    using Base = MethodImplBase<void(Arg)>;

public:
    using Method = void (Declaring::*)(Arg);
    MethodComplexImpl(Class* object, Method method)
        : Base(static_cast<Declaring*>(object), method), mpTarget(object) {}

    const void* GetTargetObject() const override { return mpTarget; }
    CV_CALLBACK_FORWARD_CALLS
    void Call(const void* value1, MetaClassDescription* type) override {
        this->template CallAs<Declaring>(value1, type);
    }

    static void* operator new(std::size_t bytes) noexcept {
        return callback_detail::AllocSized(bytes, "MethodComplexImpl");
    }
    static void operator delete(void* p, std::size_t bytes) { callback_detail::FreeSized(p, bytes); }

private:
    Class* mpTarget;
};

#undef CV_CALLBACK_FORWARD_CALLS

namespace callback_detail {
struct SizeProbe {
    void Method(int);
};
} // namespace callback_detail
// Bytes of every method callback on this platform, whatever its class and signature: the element
// size of the "FunctionBase" pool.
inline constexpr int kMethodCallbackBytes =
    static_cast<int>(sizeof(MethodOptimizedImpl<callback_detail::SizeProbe, void(int)>));
static_assert(kMethodCallbackBytes == kFunctionBasePoolElementBytes,
              "the \"FunctionBase\" pool's element is exactly one method callback");

template <class Class, class Arg>
void* MethodOptimizedImpl<Class, void(Arg)>::operator new(std::size_t bytes) noexcept {
    static_assert(sizeof(MethodOptimizedImpl) == kMethodCallbackBytes, "method callbacks share one size");
    return callback_detail::AllocFunctionBase(bytes, "MethodOptimizedImpl");
}

// Shorthands; each answers null when the pool is exhausted.
template <class Arg> FunctionBase* NewCallback(void (*function)(Arg)) {
    return new FunctionImpl<void(Arg)>(function);
}
template <class Class, class Arg> FunctionBase* NewCallback(Class* object, void (Class::*method)(Arg)) {
    return new MethodOptimizedImpl<Class, void(Arg)>(object, method);
}
// A method that a base part of the owner declares: the plain callback on the part when the part starts
// the owner, else one that runs on the part and answers the owner as its target. Either way the owner's
// callbacks are found and removed by the owner, and two bindings of one part and method are equal.
// (The overload above, more specialised, takes methods of the owner's own class.)
template <class Class, class Declaring, class Arg>
FunctionBase* NewCallback(Class* owner, void (Declaring::*method)(Arg)) {
    static_assert(std::is_base_of_v<Declaring, Class>, "the method belongs to a part of the owner");
    Declaring* const part = owner;
    if (static_cast<void*>(part) == static_cast<void*>(owner))
        return new MethodOptimizedImpl<Declaring, void(Arg)>(part, method);
    return new MethodComplexImpl<Class, void(Arg), Declaring>(owner, method);
}
