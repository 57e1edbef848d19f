// The filesys layer links into its test executable.
#include <gtest/gtest.h>

TEST(Layer_filesys, Links) { SUCCEED(); }
