// The object layer links into its test executable.
#include <gtest/gtest.h>

TEST(Layer_object, Links) { SUCCEED(); }
