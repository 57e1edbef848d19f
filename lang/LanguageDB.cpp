// The newer language system: the databases' list, a line's lookup by id with its aliases, and the
// choice of a line's text for a language.
#include "lang/LanguageDB.h"

#include "foundation/Set.h"
#include "lang/LanguageSelection.h"

LanguageLookupHooks gLanguageLookupHooks;

namespace {

// Never destroyed: databases still alive at exit unlink themselves from it.
LinkedList<LanguageDB>& Listed() {
    static LinkedList<LanguageDB>& sList = *new LinkedList<LanguageDB>();
    return sList;
}

// The line of the id where the lookup finds it first, without following its alias.
LanguageRes* FindOwnLine(uint32_t id, LanguageDB*& database) {
    if (LanguageDB* const mapped = gLanguageLookupHooks.FindMappedDatabase(id))
        if (LanguageRes* const line = mapped->FindResource(id)) {
            database = mapped;
            return line;
        }
    for (LanguageDB* db = Listed().GetHead(); db; db = LinkedList<LanguageDB>::GetNext(db))
        if (LanguageRes* const line = db->FindResource(id)) {
            database = db;
            return line;
        }
    return nullptr;
}

} // namespace

const LanguageResLocal* LanguageRes::GetLocalData(const LocalizeInfo& info) const {
    for (const LanguageResLocal& local : mLocalData)
        if (local.mLocalInfo.mFlags.mFlags & info.mFlags.mFlags)
            return &local;
    return mLocalData.GetSize() > 0 ? &mLocalData[0] : nullptr;
}

String LanguageRes::GetText(const LocalizeInfo& info) const {
    const LanguageResLocal* const local = GetLocalData(info);
    return local ? local->mText : String();
}

String LanguageRes::GetPrefix(const LocalizeInfo& info) const {
    const LanguageResLocal* const local = GetLocalData(info);
    return local ? local->mPrefix : String();
}

LanguageDB::LanguageDB() {
    Listed().PushTail(this);
}

LanguageDB::LanguageDB(const LanguageDB& other)
    : ListNode<LanguageDB>(other), mFlags(other.mFlags), mLanguageResources(other.mLanguageResources),
      mIDRanges(other.mIDRanges), mRegistry(other.mRegistry) {
    Listed().PushTail(this);
}

// The database keeps its own place in the list.
LanguageDB& LanguageDB::operator=(const LanguageDB& other) {
    mFlags = other.mFlags;
    mLanguageResources = other.mLanguageResources;
    mIDRanges = other.mIDRanges;
    mRegistry = other.mRegistry;
    return *this;
}

LanguageDB::~LanguageDB() {
    Unlink();
}

LanguageRes* LanguageDB::FindLanguageRes(uint32_t id, LanguageDB** outDatabase) {
    LanguageDB* database = nullptr;
    LanguageRes* line = id != 0 ? FindOwnLine(id, database) : nullptr;
    if (line && line->mIDAlias != 0) {
        if (!gLanguageLookupHooks.IsEndlessAliasChainAllowed()) {
            line = FindOwnLine(line->mIDAlias, database);
        } else {
            // Data may close a chain into a loop: each id is passed once.
            Set<uint32_t> passed;
            passed.insert(id);
            while (line && line->mIDAlias != 0)
                line = passed.insert(line->mIDAlias).second ? FindOwnLine(line->mIDAlias, database) : nullptr;
        }
    }
    if (outDatabase)
        *outDatabase = line ? database : nullptr;
    return line;
}

int32_t LanguageDB::GetListedCount() {
    return Listed().GetCount();
}

LanguageRes* LanguageDB::FindResource(uint32_t id) {
    const auto found = mLanguageResources.find(id);
    return found == mLanguageResources.end() ? nullptr : &found->second;
}

LocalizeInfo LanguageDB::GetLocalizeInfo() const {
    LocalizeInfo info;
    info.mFlags.mFlags = GetLanguageLocalizeFlag(GetCurrentLocalizationLanguage());
    return info;
}

void LanguageDB::Clear() {
    mLanguageResources.clear();
    mRegistry.clear();
    mIDRanges.Clear();
}

void LanguageDB::Unlink() {
    Listed().Remove(this);
}
