// LanguageResourceProxy: a reference to a legacy line by id, with a cached copy of the line's prefix,
// text and handles taken from the current language database.
#pragma once
#include <cstdint>

#include "audio/SoundData.h"
#include "foundation/String.h"
#include "anim/Animation.h"
#include "object/Handle.h"

class MetaStream;

// Copies carry the id and the cached record. A detached proxy has no id any more and keeps the text it
// had when it was detached, also through a stream.
class LanguageResourceProxy {
public:
    static constexpr int32_t kNoResource = -1;

    // The cached text; with `refresh`, read again from the current database first.
    const String& GetText(bool refresh);
    const String& GetPrefix() const { return mPrefix; }
    const Handle<Animation>& GetAnimation() const { return mhAnimation; }
    const Handle<SoundData>& GetVoiceData() const { return mhVoiceData; }
    // Whether the id names a line of the current database (which loads for the question).
    bool HasResource() const;
    // Copies the line of the id from the current database; a proxy whose id names no line there keeps
    // an empty record, a detached one keeps its own.
    void Refresh();
    // When the id names a line of the current database: refreshes, forgets the id and keeps the text.
    // Otherwise nothing changes.
    void Detach();
    bool IsDetached() const { return mbDetached && mLangID == kNoResource; }

    // Both directions: "mLangID"; for a proxy without id whether it is detached, and then its prefix
    // and text.
    bool Serialize(MetaStream& stream);

    int32_t mLangID = kNoResource;

private:
    String mPrefix;
    String mText;
    Handle<Animation> mhAnimation;
    Handle<SoundData> mhVoiceData;
    bool mbDetached = false;
};

// "class LanguageResourceProxy": the member "mLangID" (int) and operation 20 (Serialize above).
template <> MetaClassDescription* GetMetaClassDescription<LanguageResourceProxy>();
