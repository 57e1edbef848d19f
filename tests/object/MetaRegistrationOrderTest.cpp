// Descriptions used before the start-up registration: what they write must not depend on when it runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/DescribedTypes.h"
#include "tests/object/StreamTestSupport.h"

// A type written before the start-up registration once cached member steps that wrote nothing for its
// scalars, strings and vectors (an empty class entry each instead of the value) and kept them for the
// rest of the process. Checked in a child process: the tests around it have registered long before.
TEST(MetaRegistrationOrderDeathTest, WrittenBeforeRegistration) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cvtest::Outer written = cvtest::SampleOuter(5);
            bool wrote = false;
            std::vector<uint8_t> early = cvtest::WriteDescribed(written, wrote);
            RegisterMetaClassDescriptions();
            std::vector<uint8_t> late = cvtest::WriteDescribed(written, wrote);
            cvtest::Outer read;
            const bool readBack = cvtest::ReadDescribed(early, read);
            std::exit(wrote && readBack && read == written && early == late ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
