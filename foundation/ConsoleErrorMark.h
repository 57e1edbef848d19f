// ConsoleErrorMark: whether an error line reached the console since a point in time, so that a reader
// that fails says so in exactly one console error, its own or the one a lower layer already gave.
#pragma once
#include <cstdint>

class ConsoleErrorMark {
public:
    // Marks the console as it is now.
    ConsoleErrorMark();
    // Whether an error line was reported after the mark (lines the console no longer keeps are not
    // seen: a reader's own failure reaches it long before that).
    bool ErrorReportedSince() const;

private:
    uint64_t mMark;
};
