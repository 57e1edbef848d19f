// The String's serialise operation and the reading of a run of Strings.
#include "object/MetaStringSerialize.h"

#include <algorithm>

#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaOperation.h"
#include "object/MetaStream.h"
#include "object/MetaStreamText.h"

namespace {

// The operation's slower paths take its own arguments, and the compiler may not clone them into other
// ones (noipa): then the operation keeps the stream where it came, in the register the next call's load
// of the cursor uses, and stores the cursor through that same register. The processor then hands the
// stored cursor to the next call's load directly; stored through a copy of the pointer, a chain of such
// calls ran 25-70 % slower per call in a stand-alone test on this machine's processors (and the goal
// row's counter measures about 1 % lower). Clang (the fuzz programs' compiler) knows no noipa, and warns of
// an unknown attribute: noinline there, where speed does not matter.
#if defined(__clang__)
#define CV_STRING_READ_SLOW_PATH [[gnu::noinline]]
#else
#define CV_STRING_READ_SLOW_PATH [[gnu::noipa]]
#endif

// A read from memory is served here when it can be (the stream had no error before and has none after);
// everything else goes through the stream.
CV_STRING_READ_SLOW_PATH int SerializeStringThroughStream(void* obj, MetaClassDescription*,
                                                          MetaMemberDescription*, void* ud) {
    auto& s = *static_cast<MetaStream*>(ud);
    String& text = *static_cast<String*>(obj);
    if (ReadTextInPlace(s, text)) [[likely]]
        return eMetaOp_Succeed;
    s.SerializeString(text);
    return s.HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

// A short text longer than the String it is read into, which neither the String's text nor its 15 bytes
// in place can take: through the library.
CV_STRING_READ_SLOW_PATH int SerializeGrownString(void* obj, MetaClassDescription*, MetaMemberDescription*,
                                                  void* ud) {
    auto& s = *static_cast<MetaStream*>(ud);
    String& text = *static_cast<String*>(obj);
    const uint8_t* const p = s.CursorBytes();
    const uint32_t length = LoadLE32(p);
    s.PassBytes(p, sizeof(uint32_t) + length);
    text.clear();
    text.append(reinterpret_cast<const char*>(p + sizeof(uint32_t)), length);
    return eMetaOp_Succeed;
}

// How many of the next `count` texts (each a u32 length and that many bytes) the stream holds whole in
// memory from where it stands; 0 when it reads through its file or has failed.
uint32_t WholeTextsInPlace(MetaStream& s, uint32_t count) {
    const uint8_t* p = s.CursorBytes();
    uint64_t left = s.BytesInPlace();
    uint32_t n = 0;
    for (; n < count && left >= sizeof(uint32_t); ++n) {
        const uint64_t length = LoadLE32(p);
        if (left - sizeof(uint32_t) < length)
            break;
        p += sizeof(uint32_t) + length;
        left -= sizeof(uint32_t) + length;
    }
    return n;
}

} // namespace

// Strings are the most common value of all, and most are short texts: read again over texts as long, or
// into empty Strings (a first load), they are read here without a call (so without saving registers);
// every other goes on to the full read.
int SerializeStringOperation(void* obj, MetaClassDescription* d, MetaMemberDescription* m, void* ud) {
    auto& s = *static_cast<MetaStream*>(ud);
    String& text = *static_cast<String*>(obj);
    switch (ReadShortText(s, text)) {
    case ShortTextRead::eServed:
        return eMetaOp_Succeed;
    case ShortTextRead::eLonger: {
        // Nothing moved: the length is where it was. Still a leaf when an empty String takes the text.
        const uint8_t* const p = s.CursorBytes();
        const uint32_t length = LoadLE32(p);
        if (StoreTextInPlaceOfEmpty(text, reinterpret_cast<const char*>(p + sizeof(uint32_t)), length))
            [[likely]] {
            s.PassBytes(p, sizeof(uint32_t) + length);
            return eMetaOp_Succeed;
        }
        return SerializeGrownString(obj, d, m, ud);
    }
    case ShortTextRead::eDeclined:
        break;
    }
    return SerializeStringThroughStream(obj, d, m, ud);
}

// Each String of the run is made where it will stay (appended empty), then read. Through the operation,
// the next String's place in the stream waits for the cursor stored by the last read; held here, it waits
// only for the last length. A stretch ends at a text the short read does not serve, which the type's
// operation then reads (and the stream's own checks judge), and the next stretch starts after it.
bool ReadStringRun(MetaStream& s, DCArray<String>& array, uint32_t count, MetaClassDescription* type,
                   int spare) {
    const bool inPlace = type && type->GetOperation(eMetaOp_Serialize) == SerializeStringOperation;
    // Room for every text the bytes in place hold whole, at once: growing as it goes, the array would move
    // its Strings to new storage again and again. Only what the bytes hold is reserved.
    int capacity = array.GetCapacity() + spare;
    if (inPlace)
        capacity = std::max(capacity, array.GetSize() + int(WholeTextsInPlace(s, count)));
    array.Reserve(capacity);
    bool ok = true;
    for (uint32_t i = 0; i < count && !s.HasError();) {
        String* declined = nullptr;
        if (inPlace) {
            const uint8_t* p = s.CursorBytes();
            // No bytes in place when the stream has failed or reads through its file.
            const uint8_t* const end = p + s.BytesInPlace();
            while (i < count) {
                String& text = array.PushBackDefault();
                ++i;
                uint32_t length;
                const ShortTextRead read = uint64_t(end - p) < kShortTextReach
                                               ? ShortTextRead::eDeclined
                                               : StoreShortText(p, text, length);
                if (read == ShortTextRead::eDeclined) [[unlikely]] {
                    declined = &text;
                    break;
                }
                if (read == ShortTextRead::eLonger)
                    StoreLongerShortText(text, reinterpret_cast<const char*>(p + sizeof(uint32_t)), length);
                p += sizeof(uint32_t) + length;
            }
            s.PassBytes(p, 0);
        } else {
            declined = &array.PushBackDefault();
            ++i;
        }
        if (declined)
            ok = meta_container::Serialize(declined, type, s) && ok;
    }
    return ok;
}
