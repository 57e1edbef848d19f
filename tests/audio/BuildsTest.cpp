// The audio layer links into its test executable.
#include <gtest/gtest.h>

TEST(Layer_audio, Links) { SUCCEED(); }
