// Operation 20 of the language databases: the members, then the read's checks and its one report.
#include "lang/DatabaseStream.h"

#include "foundation/Console.h"
#include "lang/LanguageChannel.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

// Whether an error line reached the console since it had `mark` lines in all.
bool ErrorReportedSince(uint64_t mark) {
    const ConsoleBase& console = ConsoleBase::Get();
    const uint64_t added = console.GetTotalLines() - mark;
    const uint32_t kept = console.GetLineCount();
    for (uint32_t i = added < kept ? kept - uint32_t(added) : 0; i < kept; ++i)
        if (console.GetLine(i).mLevel == eConsoleError)
            return true;
    return false;
}

} // namespace

int SerializeLanguageDatabase(void* database, MetaClassDescription* description,
                              MetaMemberDescription* member, void* userData,
                              bool (*linesAtTheirIds)(const void* database)) {
    MetaStream* const stream = static_cast<MetaStream*>(userData);
    if (!stream || stream->IsWrite())
        return DefaultMetaOperation_Serialize(database, description, member, userData);
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    const int result = DefaultMetaOperation_Serialize(database, description, member, userData);
    if (result == eMetaOp_Fail || stream->HasError()) {
        if (!ErrorReportedSince(mark))
            ConsoleLine(eConsoleError, kLanguageChannel)
                << "The language database " << stream->GetFileName() << " is damaged: it ends early or holds "
                << "values that cannot be read";
        return eMetaOp_Fail;
    }
    if (!linesAtTheirIds(database)) {
        stream->SetError();
        ConsoleLine(eConsoleError, kLanguageChannel)
            << "The language database " << stream->GetFileName() << " is damaged: a line is stored under "
            << "an id other than its own";
        return eMetaOp_Fail;
    }
    return result;
}
