// Whether the current console took an error line since a mark: a reader that reports its failure once
// asks it before adding a line of its own.
#pragma once
#include <cstdint>

// The mark is ConsoleBase::Get().GetTotalLines() taken before the steps that may have reported. Only the
// lines the console's history still keeps are looked at.
bool ConsoleErrorReportedSince(uint64_t totalLinesMark);
