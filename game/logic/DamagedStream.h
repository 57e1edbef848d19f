// The one console line of a ".rules" or ".note" read that failed.
#pragma once
#include <cstdint>

class MetaStream;

// Reports that `what` (for example "The rules file") could not be read from the stream's file, unless
// an error line was reported since `mark` (ConsoleBase::GetTotalLines before the read): a layer below
// may have said why already.
void ReportDamagedStream(uint64_t mark, const char* what, const MetaStream& stream);
