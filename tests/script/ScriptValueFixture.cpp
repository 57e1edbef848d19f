// The script state and object cache with described stand-ins of the engine types scripts reach.
#include "tests/script/ScriptValueFixture.h"

namespace cvtest {

ScriptValueTest::ScriptValueTest() {
    GetMetaClassDescription<TestAnimation>();
    GetMetaClassDescription<TestChore>();
    GetMetaClassDescription<TestScene>();
    GetMetaClassDescription<TestAgent>();
}

} // namespace cvtest
