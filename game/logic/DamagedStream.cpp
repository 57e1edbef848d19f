// The one console line of a ".rules" or ".note" read that failed.
#include "game/logic/DamagedStream.h"

#include "foundation/Console.h"
#include "object/MetaStream.h"

void ReportDamagedStream(uint64_t mark, const char* what, const MetaStream& stream) {
    if (ConsoleBase::Get().CountErrorsSince(mark) == 0)
        ConsoleLine(eConsoleError, "") << what << " " << ConsoleFileName(stream.GetFileName())
                                       << " could not be read: it ends early or is damaged";
}
