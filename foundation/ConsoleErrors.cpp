// Whether the current console took an error line since a mark.
#include "foundation/ConsoleErrors.h"

#include "foundation/Console.h"

bool ConsoleErrorReportedSince(uint64_t totalLinesMark) {
    // One look under the console's lock: the lines added and the history they are counted in agree.
    return ConsoleBase::Get().CountErrorsSince(totalLinesMark) != 0;
}
