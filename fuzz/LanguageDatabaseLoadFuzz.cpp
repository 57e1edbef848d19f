// Fuzz target: language files read by the language library's readers: the legacy database (".langdb"),
// the newer database (".landb") and the legacy line proxy, in any of the stream forms.
#include "fuzz/support/FuzzTarget.h"
#include "lang/LangMetaTypes.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageResourceProxy.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"

#include <memory>

namespace {

void Register() {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
}

template <class T> bool Read(const uint8_t* data, size_t size, T& object) {
    MetaStream s;
    bool read = false;
    if (s.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>("fuzz.lang", std::vector<uint8_t>(data, data + size)),
            MetaStream::eMetaStream_Read))
        read = PerformMetaSerialize(s, &object, GetMetaClassDescription<T>());
    s.Close();
    return read;
}

template <class T> void Write(T& object, int form, std::vector<std::vector<uint8_t>>& out) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.lang", &bytes),
                    MetaStream::eMetaStream_Write, 0, (form & 1) != 0);
    s.SetWriteEnciphered((form & 2) != 0);
    PerformMetaSerialize(s, &object, GetMetaClassDescription<T>());
    if (!s.Close())
        FuzzFail("the writer cannot make a seed");
    out.push_back(std::move(bytes));
}

} // namespace

// Whatever the bytes, each reader ends cleanly; a database holds no more lines than the file had bytes,
// and a database that was read and destroyed leaves the databases' list as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Register();
    {
        LanguageDatabase database;
        Read(data, size, database);
        if (database.mLanguageResources.size() > size)
            FuzzFail("the legacy database holds more lines than the file held bytes");
    }
    const int32_t listed = LanguageDB::GetListedCount();
    {
        LanguageDB database;
        Read(data, size, database);
        if (database.mLanguageResources.size() > size)
            FuzzFail("the database holds more lines than the file held bytes");
    }
    if (LanguageDB::GetListedCount() != listed)
        FuzzFail("a destroyed database stayed in the list");
    LanguageResourceProxy proxy;
    Read(data, size, proxy);
    return 0;
}

// Files our own writers make, in each stream form: a database of each kind.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    Register();
    for (int form = 0; form < 4; ++form) {
        LanguageDatabase legacy;
        LanguageResource& line = legacy.mLanguageResources[3];
        line.mId = 3;
        line.mPrefix = "Guard";
        line.mText = "Halt! [loudly] Who goes there?";
        line.mFlags.mFlags = LanguageResource::eFlag_IsVoiced;
        Write(legacy, form, out);

        LanguageDB newer;
        LanguageRes& res = newer.mLanguageResources[12];
        res.mID = 12;
        res.mIDAlias = 11;
        LanguageResLocal& local = res.mLocalData.PushBackDefault();
        local.mText = "Salut";
        local.mLocalInfo.mFlags.mFlags = 2;
        newer.mIDRanges.PushBack(TRange<uint32_t>{10, 19});
        newer.mRegistry[String("Guard")] = 4;
        Write(newer, form, out);
    }
}
