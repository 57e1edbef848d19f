// Whether an error line reached the console since a mark.
#include "foundation/ConsoleErrorMark.h"

#include "foundation/Console.h"

ConsoleErrorMark::ConsoleErrorMark() : mMark(ConsoleBase::Get().GetTotalLines()) {}

bool ConsoleErrorMark::ErrorReportedSince() const {
    const ConsoleBase& console = ConsoleBase::Get();
    const uint64_t added = console.GetTotalLines() - mMark;
    const uint32_t kept = console.GetLineCount();
    // With 12 lines kept and 3 added since the mark, the scan starts at index 9; if more were
    // added than are kept, it starts at the oldest.
    for (uint32_t i = added < kept ? kept - uint32_t(added) : 0; i < kept; ++i)
        if (console.GetLine(i).mLevel == eConsoleError)
            return true;
    return false;
}
