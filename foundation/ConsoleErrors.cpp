// Whether the current console took an error line since a mark.
#include "foundation/ConsoleErrors.h"

#include "foundation/Console.h"

bool ConsoleErrorReportedSince(uint64_t totalLinesMark) {
    return ConsoleBase::Get().CountErrorsSince(totalLinesMark) != 0;
}
