// Virtual keys to input codes: the mouse keys, OEM 8 as "Tilde", the keys that keep their number, and
// the rest (the number pad's operators among them) giving no code.
#include "app/input/InputCodes.h"

#include <gtest/gtest.h>

namespace {

TEST(InputCodes, VirtualKeyConversion) {
    struct Case {
        uint32_t mVirtualKey;
        InputCode mCode;
    };
    const Case cases[] = {
        {1, 0x300}, {2, 0x301}, {4, 0x302}, {3, 0},     {223, 0xC0}, {0, 0},     {8, 8},     {10, 0},
        {13, 13},   {16, 16},   {20, 20},   {21, 0},    {27, 27},    {31, 0},    {32, 32},   {40, 40},
        {41, 0},    {42, 42},   {43, 0},    {44, 44},   {57, 57},    {58, 0},    {65, 65},   {91, 91},
        {93, 93},   {94, 0},    {96, 96},   {105, 105}, {106, 0},    {111, 0},   {112, 112}, {123, 123},
        {124, 0},   {144, 144}, {145, 145}, {146, 0},   {160, 160},  {183, 183}, {184, 0},   {186, 186},
        {192, 192}, {193, 0},   {219, 219}, {222, 222}, {226, 0},    {0x1FF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyToInputCode(c.mVirtualKey), c.mCode) << c.mVirtualKey;
}

} // namespace
