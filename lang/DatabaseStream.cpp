// Operation 20 of the language databases: the members, then the read's checks and its one report.
#include "lang/DatabaseStream.h"

#include "foundation/Console.h"
#include "lang/LanguageChannel.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

// Runs the default member serialisation and, for a stream that reads, settles the outcome. A
// failed result or a stream error ends in eMetaOp_Fail; otherwise the caller's id check has the
// last word. A write, or a null stream, gets the default result unchanged.
int SerializeLanguageDatabase(void* database, MetaClassDescription* description,
                              MetaMemberDescription* member, void* userData,
                              bool (*linesAtTheirIds)(const void* database)) {
    MetaStream* const stream = static_cast<MetaStream*>(userData);
    if (!stream || stream->IsWrite())
        return DefaultMetaOperation_Serialize(database, description, member, userData);
    // Taken before the members are read, so the later count covers only errors this read reported.
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    const int result = DefaultMetaOperation_Serialize(database, description, member, userData);
    if (result == eMetaOp_Fail || stream->HasError()) {
        if (ConsoleBase::Get().CountErrorsSince(mark) == 0)
            ConsoleLine(eConsoleError, kLanguageChannel)
                << "The language database " << stream->GetFileName() << " is damaged: it ends early or holds "
                << "values that cannot be read";
        return eMetaOp_Fail;
    }
    if (!linesAtTheirIds(database)) {
        // The members read without an error, so the stream must be marked here to carry the
        // failure.
        stream->SetError();
        ConsoleLine(eConsoleError, kLanguageChannel)
            << "The language database " << stream->GetFileName() << " is damaged: a line is stored under "
            << "an id other than its own";
        return eMetaOp_Fail;
    }
    return result;
}
