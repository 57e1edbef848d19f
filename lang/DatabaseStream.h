// Operation 20 of the two language database kinds: their members through the default serialiser,
// with the checks a read makes.
#pragma once

class MetaClassDescription;
class MetaMemberDescription;

// Writes or reads the database's members. A read whose lines are not each stored under their own id
// fails the stream (a look-up would answer another line than asked for), and a failed read is reported
// with one console error (unless the layer below already reported why). `linesAtTheirIds` checks the
// database read.
int SerializeLanguageDatabase(void* database, MetaClassDescription* description,
                              MetaMemberDescription* member, void* stream,
                              bool (*linesAtTheirIds)(const void* database));

// The operation of a Database whose "mLanguageResources" map keys each line by its member kLineId.
template <class Database, auto kLineId>
int SerializeLanguageDatabaseOf(void* database, MetaClassDescription* description,
                                MetaMemberDescription* member, void* stream) {
    return SerializeLanguageDatabase(database, description, member, stream, [](const void* read) {
        for (const auto& entry : static_cast<const Database*>(read)->mLanguageResources)
            if (entry.first != entry.second.*kLineId)
                return false;
        return true;
    });
}
