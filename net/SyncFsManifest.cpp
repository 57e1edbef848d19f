// Manifests of remote file systems: the yajl parse into events, the two places members are taken from,
// the checks that keep an entry inside its folder, copies and equality.
#include "net/SyncFsManifest.h"

#include "filesys/FileInterface.h"
#include "filesys/FileSys_Directory.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"

#include <yajl/yajl_parse.h>

#include <algorithm>
#include <limits>
#include <string>

namespace SyncFs {

namespace {

// A read that returns less than a full piece ends the read loop in ParseManifest.
constexpr int32_t kReadPiece = 1024;

// The root object.
const JsonEvent kRootPattern[] = {{JsonEvent::eStartObject}, {JsonEvent::ePatternEnd}};
// An element of the root's "objects" array.
const JsonEvent kObjectsPattern[] = {{JsonEvent::eStartObject},
                                     {JsonEvent::eObjectKey, String("objects")},
                                     {JsonEvent::eStartArray},
                                     {JsonEvent::eStartObject},
                                     {JsonEvent::ePatternEnd}};
// Path length while an element of "objects" is open: root object, key "objects", array, element
// object. It has to match the number of steps in kObjectsPattern.
constexpr size_t kObjectsDepth = 4;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

// Walks the name segment by segment, with either slash as separator. "a/b.txt" gives "a" (folder
// 1), then "b.txt"; begin becomes 8, past the size 7, and the loop ends. "a//b" fails on its empty
// middle segment, "a/../b" on "..".
bool IsSafeEntryName(std::string_view name) {
    if (name.empty() || IsSeparator(name.front()) || IsSeparator(name.back()))
        return false;
    // "C:..." names a drive; no file of ours needs a colon.
    if (name.find(':') != std::string_view::npos)
        return false;
    if (std::any_of(name.begin(), name.end(), IsControl))
        return false;
    int folders = 0;
    size_t begin = 0;
    while (begin <= name.size()) {
        size_t end = begin;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        const std::string_view segment = name.substr(begin, end - begin);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        // Only a segment with a separator after it is a folder, so the file's own name does not
        // count toward the limit.
        if (end < name.size() && ++folders > kMaxEntryFolders)
            return false;
        begin = end + 1;
    }
    return true;
}

// Exactly 32 hex digits in either case. The hash also serves as a file name in Temp, so nothing
// but digits and letters may get through.
bool IsMd5Text(std::string_view md5) {
    constexpr size_t kMd5TextLength = 32;
    return md5.size() == kMd5TextLength && std::all_of(md5.begin(), md5.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// ---- Manifest ----------------------------------------------------------------------------------

Manifest& Manifest::operator=(const Manifest& other) {
    // Clear would destroy the entries about to be copied.
    if (this == &other)
        return *this;
    Clear();
    mbValid = other.mbValid;
    mFsk = other.mFsk;
    mETag = other.mETag;
    for (const std::unique_ptr<FileInfo>& entry : other.mEntries) {
        std::unique_ptr<FileInfo> copy(new FileInfo(*entry));
        // The copied link still points at an entry owned by the other manifest. Add links the copy
        // anew, and going through the entries in the same order gives chains of the same order.
        copy->mpNextSameHash = nullptr;
        Add(std::move(copy));
    }
    return *this;
}

// Two invalid manifests are equal, a valid and an invalid one are not. Entries are compared by
// position, so the same files in another order count as different; the ETag and the fsk text do
// not take part.
bool Manifest::operator==(const Manifest& other) const {
    if (!mbValid || !other.mbValid)
        return mbValid == other.mbValid;
    if (mEntries.size() != other.mEntries.size())
        return false;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        const FileInfo& a = *mEntries[i];
        const FileInfo& b = *other.mEntries[i];
        if (a.mName != b.mName || a.mMd5 != b.mMd5 || a.mContentLength != b.mContentLength ||
            a.mUrl != b.mUrl)
            return false;
    }
    return true;
}

void Manifest::Clear() {
    mTotalSize = 0;
    mbValid = false;
    mFsk.clear();
    mETag.clear();
    // The hash map holds plain pointers into mEntries, so the two are always emptied together.
    mByHash.clear();
    mEntries.clear();
}

// Takes ownership of a non-null entry and puts it at the head of the chain for its hash. If A and
// then B share an MD5, the map leads to B and B links to A. The hash and the length must be final
// by now, as the map key and the total are taken from them here.
void Manifest::Add(std::unique_ptr<FileInfo> entry) {
    FileInfo* const added = entry.get();
    mTotalSize += added->mContentLength;
    FileInfo*& newest = mByHash[added->mMd5];
    added->mpNextSameHash = newest;
    newest = added;
    mEntries.push_back(std::move(entry));
}

// Gives the entry added last for this hash; the others follow through mpNextSameHash. The manifest
// keeps ownership, so the pointer dies with Clear or an assignment.
const FileInfo* Manifest::FindByHash(const String& md5) const {
    const auto found = mByHash.find(md5);
    return found == mByHash.end() ? nullptr : found->second;
}

bool Manifest::Load(FileInterface& stream) {
    return ParseManifest(*this, &stream, std::string_view());
}

bool Manifest::LoadText(std::string_view text) {
    return ParseManifest(*this, nullptr, text);
}

// Reads and parses with the main lock held. A file that does not open leaves the manifest cleared,
// so entries of an earlier load cannot pass for this one's.
bool Manifest::LoadFile(FileSys_Directory& folder, const String& fileName) {
    const FileSysBase::MainLockScope lock(FileSysBase::Get());
    FileInterface* const file = folder.OpenFile(fileName, eFileRead);
    if (!file) {
        Clear();
        return false;
    }
    const bool valid = Load(*file);
    folder.CloseFile(file);
    return valid;
}

// ---- the parser --------------------------------------------------------------------------------

bool ManifestParser::PathStartsWith(const JsonEvent* pattern, size_t& length) const {
    // On a match, length is the pattern's step count. Deeper paths match too, which is why the
    // handlers test the size of mPath themselves.
    length = 0;
    while (pattern[length].mKind != JsonEvent::ePatternEnd) {
        if (length >= mPath.size() || mPath[length] != pattern[length])
            return false;
        ++length;
    }
    return true;
}

void ManifestParser::HandleRoot(const JsonEvent& event) {
    // Path size 2 means a value directly under a root key; an "fsk" nested deeper is ignored.
    if (event.mKind == JsonEvent::eString && mPath.size() == 2 && mPath[1].mKind == JsonEvent::eObjectKey &&
        mPath[1].mText == "fsk")
        mTarget.SetFsk(event.mText);
}

// Sees an element's start after its push and its end before its pop, so both arrive at depth 4.
// Its direct member values arrive at depth 5 with their key on top; anything nested deeper is
// passed over.
void ManifestParser::HandleObjectsElement(const JsonEvent& event) {
    if (mPath.size() == kObjectsDepth) {
        if (event.mKind == JsonEvent::eStartObject) {
            mpCurrent.reset(new FileInfo);
        } else if (event.mKind == JsonEvent::eEndObject && mpCurrent) {
            // An entry that could leave its folder or name no content spoils the whole manifest: a
            // partial install would look complete.
            if (!IsSafeEntryName(mpCurrent->mName.View()) || !IsMd5Text(mpCurrent->mMd5.View()))
                mbRefused = true;
            else {
                // One spelling of the separator: local files are listed with '/'.
                std::replace(mpCurrent->mName.begin(), mpCurrent->mName.end(), '\\', '/');
                // Names are compared in lower case: "Data/A.txt" after "data/a.txt" is a duplicate
                // and refuses the manifest.
                if (mNames.insert(pathname::ToLower(mpCurrent->mName.View())).second)
                    mTarget.Add(std::move(mpCurrent));
                else
                    mbRefused = true;
            }
            mpCurrent.reset();
        }
        return;
    }
    if (mPath.size() != kObjectsDepth + 1 || !mpCurrent || mPath.back().mKind != JsonEvent::eObjectKey)
        return;
    const String& key = mPath.back().mText;
    // A member of the wrong type is skipped, not refused here. A numeric "md5", for example,
    // leaves the text empty, and the check at the element's end catches it.
    if (event.mKind == JsonEvent::eString) {
        if (key == "name")
            mpCurrent->mName = event.mText;
        else if (key == "md5")
            mpCurrent->mMd5 = event.mText;
        else if (key == "url")
            mpCurrent->mUrl = event.mText;
    } else if (event.mKind == JsonEvent::eInteger && key == "content-length") {
        // The length is kept in 32 bits: 2147483647 still fits, 2147483648 is refused.
        if (event.mInteger < 0 || event.mInteger > std::numeric_limits<int32_t>::max())
            mbRefused = true;
        else
            mpCurrent->mContentLength = int32_t(event.mInteger);
    }
}

// Openers and keys are pushed before the handlers run, closers popped after. For
// {"objects":[{"name":"a"}]} the path grows to 5 at "name"; "a" is stored and the key popped (4),
// the element's end adds the entry (3), the array's end also takes the key "objects" (1), and the
// root's end empties the path. Returning false aborts the parse, while mbRefused lets it run on.
bool ManifestParser::HandleEvent(const JsonEvent& event) {
    const int32_t kind = event.mKind;
    // The document is an object: anything else ("null", "[]" from an endpoint that has no manifest) would
    // read as a manifest without entries, whose install deletes every file of the copy.
    if (!mbSawEvent && kind != JsonEvent::eStartObject)
        mbRefused = true;
    mbSawEvent = true;
    if (kind == JsonEvent::eStartObject || kind == JsonEvent::eObjectKey || kind == JsonEvent::eStartArray) {
        // Keys add no nesting, so they lengthen the path without counting toward kMaxDepth.
        if (kind != JsonEvent::eObjectKey && ++mDepth > kMaxDepth)
            return false;
        mPath.push_back(event);
        // The root's "objects" array: without one the answer lists nothing (an error object, say), which
        // is no file system without files.
        if (kind == JsonEvent::eStartArray && mPath.size() == kObjectsDepth - 1 &&
            mPath[1].mKind == JsonEvent::eObjectKey && mPath[1].mText == "objects")
            mbSawObjects = true;
    }
    size_t length = 0;
    // The longer pattern goes first: the root pattern matches every path inside the root object,
    // the elements of "objects" included.
    if (PathStartsWith(kObjectsPattern, length))
        HandleObjectsElement(event);
    else if (PathStartsWith(kRootPattern, length))
        HandleRoot(event);
    if (kind == JsonEvent::eEndObject || kind == JsonEvent::eEndArray) {
        if (mPath.empty())
            return false;
        mPath.pop_back();
        --mDepth;
    }
    // The key's value is now complete, so the key goes and the next one becomes its sibling.
    // Values inside an array have the array on top, and nothing is popped.
    if ((event.IsValue() || kind == JsonEvent::eEndObject || kind == JsonEvent::eEndArray) &&
        !mPath.empty() && mPath.back().mKind == JsonEvent::eObjectKey)
        mPath.pop_back();
    return true;
}

namespace {

JsonEvent::Handler& HandlerOf(void* context) {
    return *static_cast<JsonEvent::Handler*>(context);
}

// yajl goes on after a callback returns 1 and cancels the parse after 0.
int Pass(void* context, JsonEvent::Kind kind) {
    JsonEvent event;
    event.mKind = kind;
    return HandlerOf(context).HandleEvent(event) ? 1 : 0;
}

int OnNull(void* context) {
    return Pass(context, JsonEvent::eNull);
}

int OnBoolean(void* context, int value) {
    JsonEvent event;
    event.mKind = JsonEvent::eBoolean;
    event.mbBoolean = value != 0;
    return HandlerOf(context).HandleEvent(event) ? 1 : 0;
}

int OnInteger(void* context, long long value) {
    JsonEvent event;
    event.mKind = JsonEvent::eInteger;
    event.mInteger = value;
    return HandlerOf(context).HandleEvent(event) ? 1 : 0;
}

int OnDouble(void* context, double value) {
    JsonEvent event;
    event.mKind = JsonEvent::eDouble;
    event.mDouble = value;
    return HandlerOf(context).HandleEvent(event) ? 1 : 0;
}

// yajl's text has no terminating zero; only the length bounds it.
int PassText(void* context, JsonEvent::Kind kind, const unsigned char* text, size_t length) {
    JsonEvent event;
    event.mKind = kind;
    event.mText = String(std::string_view(reinterpret_cast<const char*>(text), length));
    return HandlerOf(context).HandleEvent(event) ? 1 : 0;
}

int OnString(void* context, const unsigned char* text, size_t length) {
    return PassText(context, JsonEvent::eString, text, length);
}

int OnMapKey(void* context, const unsigned char* text, size_t length) {
    return PassText(context, JsonEvent::eObjectKey, text, length);
}

int OnStartMap(void* context) {
    return Pass(context, JsonEvent::eStartObject);
}

int OnEndMap(void* context) {
    return Pass(context, JsonEvent::eEndObject);
}

int OnStartArray(void* context) {
    return Pass(context, JsonEvent::eStartArray);
}

int OnEndArray(void* context) {
    return Pass(context, JsonEvent::eEndArray);
}

// The slots follow yajl's fixed order. The null one is the raw number callback: if set, it would
// receive all numbers in place of OnInteger and OnDouble.
const yajl_callbacks kManifestCallbacks = {
    &OnNull,     &OnBoolean, &OnInteger, &OnDouble,     nullptr,     &OnString,
    &OnStartMap, &OnMapKey,  &OnEndMap,  &OnStartArray, &OnEndArray,
};

} // namespace

// Every failure leaves the target empty and invalid, whatever it held before.
bool ParseManifest(Manifest& target, FileInterface* stream, std::string_view text) {
    target.Clear();
    // The whole text goes to yajl in one call: a token split between two calls is lexed again from its
    // start at every later call, so a long string fed piece by piece took time growing with its square
    // (minutes for some megabytes, with the file system's lock held).
    std::string read;
    if (stream) {
        char piece[kReadPiece];
        for (;;) {
            const int32_t got = stream->Read(piece, kReadPiece);
            if (got > 0) {
                // Tested before appending, so the buffer never grows past the limit; a text of
                // exactly kMaxManifestBytes is still accepted.
                if (read.size() + size_t(got) > kMaxManifestBytes)
                    return false;
                read.append(piece, size_t(got));
            }
            if (got < kReadPiece)
                break;
        }
        // Only a view: read has to outlive the parse.
        text = read;
    } else if (text.size() > kMaxManifestBytes) {
        return false;
    }
    ManifestParser parser(target);
    yajl_handle const handle = yajl_alloc(&kManifestCallbacks, nullptr, &parser);
    if (!handle)
        return false;
    yajl_config(handle, yajl_allow_comments, 1);
    // String validation stays on, so text that is not valid UTF-8 fails the parse.
    yajl_config(handle, yajl_dont_validate_strings, 0);
    bool failed = !text.empty() && yajl_parse(handle, reinterpret_cast<const unsigned char*>(text.data()),
                                              text.size()) != yajl_status_ok;
    // Catches a text that stops in the middle of a value, which yajl_parse alone accepts as input
    // still to be continued. An empty text fails here as well.
    if (!failed && yajl_complete_parse(handle) != yajl_status_ok)
        failed = true;
    yajl_free(handle);
    const bool valid = !failed && parser.IsComplete();
    // Entries were added while parsing, so a late failure has to take them out again.
    if (!valid)
        target.Clear();
    target.SetValid(valid);
    return valid;
}

} // namespace SyncFs
