// Callback objects: equality across kinds and signatures, argument passing, and the target object.
#include "foundation/Callbacks.h"

#include "foundation/SizeClassPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

int gLastInt = 0;
void SetInt(int v) {
    gLastInt = v;
}
void OtherSetInt(int v) {
    gLastInt = -v;
}
float gLastFloat = 0;
void SetFloat(float v) {
    gLastFloat = v;
}

struct Value {
    int mN = 0;
};
void Bump(Value& v) {
    ++v.mN;
}

struct Widget {
    void SetSize(int v) { mSize = v; }
    void SetOther(int v) { mSize = -v; }
    void SetName(const std::string& s) { mName = s; }
    int mSize = 0;
    std::string mName;
};

struct Base1 {
    int mPad = 0;
};
struct Declaring {
    void Take(int v) { mGot = v; }
    int mGot = 0;
};
struct Complex : Base1, Declaring {};

template <class T> std::unique_ptr<FunctionBase> Own(T* callback) {
    return std::unique_ptr<FunctionBase>(callback);
}

TEST(Callbacks, EqualityOfKinds) {
    Widget w1, w2;
    const auto f = Own(NewCallback(&SetInt));
    struct Case {
        const char* what;
        std::unique_ptr<FunctionBase> other;
        bool equalsFunction;
    };
    Case cases[] = {
        {"same function", Own(NewCallback(&SetInt)), true},
        {"other function, same signature", Own(NewCallback(&OtherSetInt)), false},
        {"other signature", Own(NewCallback(&SetFloat)), false},
        {"a method", Own(NewCallback(&w1, &Widget::SetSize)), false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(f->Equals(c.other.get()), c.equalsFunction) << c.what;
        EXPECT_EQ(c.other->Equals(f.get()), c.equalsFunction) << c.what;
    }

    const auto m = Own(NewCallback(&w1, &Widget::SetSize));
    struct MethodCase {
        const char* what;
        std::unique_ptr<FunctionBase> other;
        bool equal;
    };
    MethodCase methodCases[] = {
        {"same object and method", Own(NewCallback(&w1, &Widget::SetSize)), true},
        {"other object", Own(NewCallback(&w2, &Widget::SetSize)), false},
        {"other method", Own(NewCallback(&w1, &Widget::SetOther)), false},
        {"other signature", Own(NewCallback(&w1, &Widget::SetName)), false},
        {"free function", Own(NewCallback(&SetInt)), false},
    };
    for (MethodCase& c : methodCases)
        EXPECT_EQ(m->Equals(c.other.get()), c.equal) << c.what;
}

TEST(Callbacks, OnlyTheFirstArgumentReachesTheTarget) {
    const auto f = Own(NewCallback(&SetInt));
    const int first = 11, second = 22, third = 33, fourth = 44;
    gLastInt = 0;
    f->Call(&first, nullptr, &second, nullptr, &third, nullptr, &fourth, nullptr);
    EXPECT_EQ(gLastInt, 11);
    f->Call(&second, nullptr, &first, nullptr, &third, nullptr);
    EXPECT_EQ(gLastInt, 22);
    f->Call(&third, nullptr, &first, nullptr);
    EXPECT_EQ(gLastInt, 33);
    f->Call(&fourth, nullptr);
    EXPECT_EQ(gLastInt, 44);
    f->Call(nullptr, nullptr); // nothing to pass: not called
    EXPECT_EQ(gLastInt, 44);
}

TEST(Callbacks, ByReferenceParametersReceiveTheObjectItself) {
    Value v;
    const auto f = Own(NewCallback(&Bump));
    f->Call(&v, nullptr);
    f->Call(&v, nullptr);
    EXPECT_EQ(v.mN, 2);

    Widget w;
    const auto m = Own(NewCallback(&w, &Widget::SetName));
    const std::string name = "Hero";
    m->Call(&name, nullptr);
    EXPECT_EQ(w.mName, "Hero");
}

// A pointer parameter receives the value itself (a controller callback is called with the controller),
// and its described type is the pointed-to type's.
struct EndedObject {
    int mTicks = 0;
};
struct EndedWatcher {
    void OnEnd(EndedObject* c) { mpSeen = c; }
    EndedObject* mpSeen = nullptr;
};
void Tick(const EndedObject* c) {
    gLastInt = c->mTicks;
}

TEST(Callbacks, PointerParametersReceiveTheValueItself) {
    EndedObject c;
    c.mTicks = 12;
    EndedWatcher watcher;
    const auto m = Own(NewCallback(&watcher, &EndedWatcher::OnEnd));
    m->Call(&c, nullptr);
    EXPECT_EQ(watcher.mpSeen, &c);
    const auto f = Own(NewCallback(&Tick));
    gLastInt = 0;
    f->Call(&c, nullptr);
    EXPECT_EQ(gLastInt, 12);

    static MetaClassDescription* const fake = reinterpret_cast<MetaClassDescription*>(0x2000);
    MetaTypeSeam<EndedObject>::spGetDescription = [] { return fake; };
    EXPECT_EQ(m->GetArg1Type(), fake);
    EXPECT_EQ(f->GetArg1Type(), fake);
    MetaTypeSeam<EndedObject>::spGetDescription = nullptr;
}

TEST(Callbacks, TargetObjects) {
    Widget w;
    const auto f = Own(NewCallback(&SetInt));
    const auto m = Own(NewCallback(&w, &Widget::SetSize));
    EXPECT_EQ(f->GetTargetObject(), nullptr);
    EXPECT_EQ(m->GetTargetObject(), &w);
    const int v = 5;
    m->Call(&v, nullptr);
    EXPECT_EQ(w.mSize, 5);
}

// A method of a second base: called on the base part, while the target stays the whole object.
TEST(Callbacks, ComplexMethodCallsTheDeclaringBase) {
    Complex c;
    const auto m = Own(new MethodComplexImpl<Complex, void(int), Declaring>(&c, &Declaring::Take));
    const int v = 9;
    m->Call(&v, nullptr);
    EXPECT_EQ(c.mGot, 9);
    EXPECT_EQ(m->GetTargetObject(), &c);
    const auto same = Own(new MethodComplexImpl<Complex, void(int), Declaring>(&c, &Declaring::Take));
    EXPECT_TRUE(m->Equals(same.get()));
}

// Binding a method of a base part: a part that starts the owner gets the plain method callback from the
// "FunctionBase" pool, one further in the complex callback; both run on the part and answer the owner.
struct Leading : Declaring {
    int mTail = 0;
};
TEST(Callbacks, MethodOfABasePartPicksItsKind) {
    SizeClassPool* const typed = SizeClassPool::FindByName("FunctionBase");
    ASSERT_NE(typed, nullptr);
    const int before = typed->UsedBytes();
    Leading leading;
    const auto plain = Own(NewCallback(&leading, &Declaring::Take));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(typed->UsedBytes(), before + kMethodCallbackBytes);
    EXPECT_EQ(plain->GetTargetObject(), &leading);
    const int three = 3;
    plain->Call(&three, nullptr);
    EXPECT_EQ(leading.mGot, 3);

    Complex c;
    const auto complex = Own(NewCallback(&c, &Declaring::Take));
    ASSERT_NE(complex, nullptr);
    EXPECT_EQ(typed->UsedBytes(), before + kMethodCallbackBytes);
    EXPECT_EQ(complex->GetTargetObject(), &c);
    complex->Call(&three, nullptr);
    EXPECT_EQ(c.mGot, 3);
    const auto direct = Own(new MethodComplexImpl<Complex, void(int), Declaring>(&c, &Declaring::Take));
    EXPECT_TRUE(complex->Equals(direct.get()));
    EXPECT_FALSE(complex->Equals(plain.get()));
}

TEST(Callbacks, ArgumentTypesComeFromTheTypeSeam) {
    const auto f = Own(NewCallback(&SetFloat));
    EXPECT_EQ(f->GetArg1Type(), nullptr); // no description installed
    static MetaClassDescription* const fake = reinterpret_cast<MetaClassDescription*>(0x1000);
    MetaTypeSeam<float>::spGetDescription = [] { return fake; };
    EXPECT_EQ(f->GetArg1Type(), fake);
    EXPECT_EQ(f->GetArg2Type(), nullptr);
    MetaTypeSeam<float>::spGetDescription = nullptr;
}

// Method callbacks are carved from the "FunctionBase" pool, one element each, and go back there;
// free-function callbacks come from the general pool of their size.
TEST(Callbacks, MethodCallbacksUseTheTypedPool) {
    SizeClassPool* const typed = SizeClassPool::FindByName("FunctionBase");
    ASSERT_NE(typed, nullptr);
    ASSERT_EQ(typed->GetElementSize(), kMethodCallbackBytes);
    Widget w;
    const int before = typed->UsedBytes();
    {
        const auto m = Own(NewCallback(&w, &Widget::SetSize));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(typed->UsedBytes(), before + kMethodCallbackBytes);
        const int v = 4;
        m->Call(&v, nullptr);
        EXPECT_EQ(w.mSize, 4);

        SizeClassPool* const general =
            SizeClassPool::FindForSize(static_cast<int>(sizeof(FunctionImpl<void(float)>)));
        ASSERT_NE(general, nullptr);
        const int generalBefore = general->UsedBytes();
        const auto f = Own(NewCallback(&SetFloat));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(general->UsedBytes(), generalBefore + general->GetElementSize());
        EXPECT_EQ(typed->UsedBytes(), before + kMethodCallbackBytes);
    }
    EXPECT_EQ(typed->UsedBytes(), before);
}

// Callbacks of different sizes made and deleted on several threads at once: each must go back to
// the pool it came from (a shared lookup slot for two sizes could hand one the other's pool).
TEST(Callbacks, ThreadsMakeCallbacksOfEverySizeTogether) {
    SizeClassPool* const small =
        SizeClassPool::FindForSize(static_cast<int>(sizeof(FunctionImpl<void(int)>)));
    SizeClassPool* const large = SizeClassPool::FindForSize(
        static_cast<int>(sizeof(MethodComplexImpl<Complex, void(int), Declaring>)));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, large);
    const int smallBefore = small->UsedBytes();
    const int largeBefore = large->UsedBytes();

    std::vector<std::thread> threads;
    std::vector<int> sums(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &sums] {
            Complex c;
            for (int i = 0; i < 2000; ++i) {
                FunctionBase* a =
                    (t + i) % 2 ? static_cast<FunctionBase*>(new FunctionImpl<void(float)>(&SetFloat))
                                : new MethodComplexImpl<Complex, void(int), Declaring>(&c, &Declaring::Take);
                FunctionBase* b =
                    (t + i) % 2
                        ? static_cast<FunctionBase*>(
                              new MethodComplexImpl<Complex, void(int), Declaring>(&c, &Declaring::Take))
                        : new FunctionImpl<void(float)>(&SetFloat);
                if (!a || !b) {
                    sums[t] = -1;
                    return;
                }
                c.mGot = 0;
                (dynamic_cast<MethodComplexImpl<Complex, void(int), Declaring>*>(a) ? a : b)
                    ->Call(&i, nullptr);
                sums[t] += c.mGot == i;
                delete a;
                delete b;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(sums[t], 2000) << t;
    EXPECT_EQ(small->UsedBytes(), smallBefore);
    EXPECT_EQ(large->UsedBytes(), largeBefore);
}

} // namespace

// A value described as another type than the argument's (a property key a script or a damaged file wrote
// with a name where a number belongs) reaches neither kind of target: read as the argument's type, its
// bytes would be taken for what they are not. A value given without a description is passed on.
TEST(Callbacks, ValueOfAnotherTypeIsNotPassed) {
    static MetaClassDescription* const intType = reinterpret_cast<MetaClassDescription*>(0x3000);
    static MetaClassDescription* const otherType = reinterpret_cast<MetaClassDescription*>(0x3100);
    MetaTypeSeam<int>::spGetDescription = [] { return intType; };
    Widget w;
    const auto f = Own(NewCallback(&SetInt));
    const auto m = Own(NewCallback(&w, &Widget::SetSize));
    struct Case {
        MetaClassDescription* type;
        int expected;
    };
    const Case cases[] = {{otherType, 0}, {intType, 7}, {nullptr, 7}};
    for (const Case& c : cases) {
        gLastInt = 0;
        w.mSize = 0;
        const int seven = 7;
        f->Call(&seven, c.type);
        m->Call(&seven, c.type);
        EXPECT_EQ(gLastInt, c.expected) << "free function, type " << c.type;
        EXPECT_EQ(w.mSize, c.expected) << "method, type " << c.type;
    }
    MetaTypeSeam<int>::spGetDescription = nullptr;
}
