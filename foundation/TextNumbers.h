// Decimal text read as the C library reads it on a platform whose int and long are 32 bits wide.
#pragma once

#include <cstdint>

// As atoi: leading spaces and a sign taken, digits up to the first other character; a number past the
// int limits gives that limit.
int32_t TextToInt32(const char* text);
// As strtoul in base 10: a number past 32 bits gives 0xFFFFFFFF, and a leading minus negates in the
// unsigned width; text without digits gives 0.
uint32_t TextToUnsigned32(const char* text);
