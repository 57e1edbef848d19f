// The script state and object cache with described stand-ins of the engine types scripts reach
// (resources of the types Animation, Chore and Scene, an Agent, an AnimOrChore, a LanguageResProxy), for
// the script host's own tests, which sit below the libraries of the real types. The stand-ins take the
// real types' names and extensions, so an executable that links those libraries must not use them.
#pragma once
#include "tests/script/ScriptCacheFixture.h"

namespace cvtest {

struct TestAnimation {
    int32_t mValue = 0;
};
struct TestChore {
    int32_t mValue = 0;
};
struct TestScene {
    int32_t mValue = 0;
};
struct TestAgent {
    TestScene* mpScene = nullptr;
};
struct TestAnimOrChore {
    Handle<TestAnimation> mhAnim;
    Handle<TestChore> mhChore;
};
struct TestLanguageResProxy {
    int32_t mID = 0;
};

inline int LanguageResProxyText(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    *static_cast<String*>(ud) = "line " + String(static_cast<TestLanguageResProxy*>(obj)->mID);
    return 1;
}

} // namespace cvtest

template <> struct MetaTypeTable<cvtest::TestAnimation> {
    static constexpr const char* kName = "class Animation";
    static constexpr const char* kExtension = "anm";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&cvtest::TestAnimation::mValue>("mValue")};
};
template <> struct MetaTypeTable<cvtest::TestChore> {
    static constexpr const char* kName = "class Chore";
    static constexpr const char* kExtension = "chore";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&cvtest::TestChore::mValue>("mValue")};
};
template <> struct MetaTypeTable<cvtest::TestScene> {
    static constexpr const char* kName = "class Scene";
    static constexpr const char* kExtension = "scene";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&cvtest::TestScene::mValue>("mValue")};
};
template <> struct MetaTypeTable<cvtest::TestAgent> { static constexpr const char* kName = "class Agent"; };
template <> struct MetaTypeTable<cvtest::TestAnimOrChore> {
    static constexpr const char* kName = "class AnimOrChore";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&cvtest::TestAnimOrChore::mhAnim>("mhAnim"),
        MetaMember<&cvtest::TestAnimOrChore::mhChore>("mhChore"),
    };
};
template <> struct MetaTypeTable<cvtest::TestLanguageResProxy> {
    static constexpr const char* kName = "class LanguageResProxy";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_ToString, cvtest::LanguageResProxyText}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&cvtest::TestLanguageResProxy::mID>("mID")};
};

namespace cvtest {

// The cache fixture with the stand-ins described from the start.
class ScriptValueTest : public ScriptCacheTest {
protected:
    ScriptValueTest();
};

} // namespace cvtest
