// Test output: show a String as quoted text in failure messages.
#pragma once
#include "foundation/String.h"

#include <ostream>

inline void PrintTo(const String& s, std::ostream* os) {
    *os << '"' << s.View() << '"';
}
