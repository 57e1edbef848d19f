// Fuzz target: language files read by the language library's readers: the legacy database (".langdb"),
// the newer database (".landb"), a line of each kind on its own (".langres", ".lang", as chores name
// them) and the legacy line proxy, in any of the stream forms.
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "lang/LangMetaTypes.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageResourceProxy.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

void RegisterLanguageDatabaseTypes() {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
}

} // namespace

// Whatever the bytes, each reader ends cleanly; a database holds no more lines than the file had bytes,
// and a database that was read and destroyed leaves the databases' list as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterLanguageDatabaseTypes();
    {
        LanguageDatabase database;
        FuzzReadObject(data, size, "fuzz.lang", database);
        if (database.mLanguageResources.size() > size)
            FuzzFail("the legacy database holds more lines than the file held bytes");
    }
    const int32_t listed = LanguageDB::GetListedCount();
    {
        LanguageDB database;
        FuzzReadObject(data, size, "fuzz.lang", database);
        if (database.mLanguageResources.size() > size)
            FuzzFail("the database holds more lines than the file held bytes");
    }
    if (LanguageDB::GetListedCount() != listed)
        FuzzFail("a destroyed database stayed in the list");
    {
        LanguageResource line;
        FuzzReadObject(data, size, "fuzz.langres", line);
        LanguageRes newer;
        FuzzReadObject(data, size, "fuzz.lang", newer);
        if (size_t(newer.mLocalData.GetSize()) > size)
            FuzzFail("the line holds more texts than the file held bytes");
    }
    LanguageResourceProxy proxy;
    FuzzReadObject(data, size, "fuzz.lang", proxy);
    return 0;
}

// Files our own writers make, in each stream form: a database and a line of each kind.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterLanguageDatabaseTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        LanguageDatabase legacy;
        LanguageResource& line = legacy.mLanguageResources[3];
        line.mId = 3;
        line.mPrefix = "Guard";
        line.mText = "Halt! [loudly] Who goes there?";
        line.mFlags.mFlags = LanguageResource::eFlag_IsVoiced;
        FuzzAppendSeed(legacy, form, "seed.lang", out);

        LanguageDB newer;
        LanguageRes& res = newer.mLanguageResources[12];
        res.mID = 12;
        res.mIDAlias = 11;
        LanguageResLocal& local = res.mLocalData.PushBackDefault();
        local.mText = "Salut";
        local.mLocalInfo.mFlags.mFlags = 2;
        newer.mIDRanges.PushBack(TRange<uint32_t>{10, 19});
        newer.mRegistry[String("Guard")] = 4;
        FuzzAppendSeed(newer, form, "seed.lang", out);
        FuzzAppendSeed(line, form, "seed.langres", out);
        FuzzAppendSeed(res, form, "seed.lang", out);
    }
}
