// Whether the current console took an error line since a mark.
#include "foundation/ConsoleErrors.h"

#include "foundation/Console.h"

bool ConsoleErrorReportedSince(uint64_t totalLinesMark) {
    const ConsoleBase& console = ConsoleBase::Get();
    const uint64_t added = console.GetTotalLines() - totalLinesMark;
    const uint32_t kept = console.GetLineCount();
    for (uint32_t i = added < kept ? kept - uint32_t(added) : 0; i < kept; ++i)
        if (console.GetLine(i).mLevel == eConsoleError)
            return true;
    return false;
}
