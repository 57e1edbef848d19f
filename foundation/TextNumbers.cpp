// Decimal text with 32-bit int and long: out of range saturates instead of wrapping through a wider type.
#include "foundation/TextNumbers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

int32_t TextToInt32(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

uint32_t TextToUnsigned32(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(p, nullptr, 10);
    if (errno == ERANGE || magnitude > UINT32_MAX)
        return UINT32_MAX;
    // A leading minus negates in the unsigned width, as strtoul does.
    return negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
}
