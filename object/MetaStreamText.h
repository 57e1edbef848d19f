// Texts stored in a MetaStream (u32 length, then the bytes, ending at the first zero byte): read in place
// from a stream in memory. Inline so that a type's serialise operation reads its text without a call.
#pragma once
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "object/MetaStream.h"

namespace metastream_detail {

// True when some byte of the word is zero.
template <class Word> constexpr bool HasZeroByte(Word word) {
    constexpr Word kOnes = Word(0x0101010101010101ull);
    constexpr Word kHighs = Word(0x8080808080808080ull);
    return ((word - kOnes) & ~word & kHighs) != 0;
}

template <class Word> Word LoadWord(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The bytes of `text` before its first zero, at most `length`: a word at a time (a library search costs
// more than that for short texts), then by byte.
inline size_t TextLength(const char* text, size_t length) {
    size_t n = 0;
    for (; n + sizeof(uint64_t) <= length; n += sizeof(uint64_t))
        if (HasZeroByte(LoadWord<uint64_t>(text + n)))
            break;
    while (n < length && text[n] != 0)
        ++n;
    return n;
}

// A text of `length` bytes from 4 to 16 held as two overlapping words (its first and its last bytes):
// stored into `out` unless a zero byte ends the text early, and then false. A text read into one at
// least as long (an object read again) is shortened and overwritten in place, with no call; one that must
// grow takes the bytes through the library's append.
template <class Word, class Text> inline bool AssignWordPair(Text& out, const char* text, uint32_t length) {
    const Word head = LoadWord<Word>(text);
    const Word tail = LoadWord<Word>(text + length - sizeof(Word));
    if (HasZeroByte(head) || HasZeroByte(tail)) [[unlikely]]
        return false;
    if (length > out.size()) {
        out.clear();
        out.append(text, length);
        return true;
    }
    out.resize(length);
    char* const p = out.data();
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + length - sizeof tail, &tail, sizeof tail);
    return true;
}

// A text stored in place: it ends at its first zero byte. A length of 0 leaves the caller's text as it was.
// Stored texts are short and almost never hold a zero: from 4 to 16 bytes two overlapping words both find
// that out and move the text, with no scan.
template <class Text> inline void AssignStoredText(Text& out, const char* text, uint32_t length) {
    if (length >= sizeof(uint64_t) && length <= 2 * sizeof(uint64_t)) {
        if (AssignWordPair<uint64_t>(out, text, length)) [[likely]]
            return;
    } else if (length >= sizeof(uint32_t) && length < sizeof(uint64_t)) {
        if (AssignWordPair<uint32_t>(out, text, length)) [[likely]]
            return;
    } else if (length == 0) {
        return;
    }
    // Appending to a cleared text reuses its storage with none of assign's overlap handling: the bytes
    // are the stream's, never the text's own.
    out.clear();
    out.append(text, TextLength(text, length));
}

} // namespace metastream_detail

// What ReadShortText did.
enum class ShortTextRead { eDeclined, eServed, eLonger };

namespace metastream_detail {

// A text of 8 to 16 bytes as its first and its last 8 (overlapping when shorter than 16): both halves of
// one SSE2 register (every x86-64 processor has them), so that one compare finds a zero byte and two
// stores move the text.
struct WordPair {
    __m128i mWords;

    // The high half moves through the instructions' own builtins: their pointers need no alignment.
    static WordPair Load(const char* text, uint64_t length) {
        const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(text));
        const auto* const tail = reinterpret_cast<const __m64*>(text + length - sizeof(uint64_t));
        return {_mm_castps_si128(_mm_loadh_pi(_mm_castsi128_ps(head), tail))};
    }
    bool HasZeroByte() const { return _mm_movemask_epi8(_mm_cmpeq_epi8(mWords, _mm_setzero_si128())) != 0; }
    void Store(char* out, uint64_t length) const {
        _mm_storel_epi64(reinterpret_cast<__m128i_u*>(out), mWords);
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + length - sizeof(uint64_t)), _mm_castsi128_ps(mWords));
    }
};

} // namespace metastream_detail

// The length and text at `p`, where at least kShortTextReach bytes lie in the stream: a text of 8 to 16
// bytes, with no call and nothing held across one. Into a text at least as long (an object read again):
// shortened and overwritten in place, eServed, and `length` is the text's. Into a shorter one (a first
// load): eLonger, with nothing changed, and StoreLongerShortText takes it. eDeclined, with nothing
// changed, in every other case: the full read then decides.
constexpr uint32_t kShortTextReach = sizeof(uint32_t) + 2 * sizeof(uint64_t);
template <class Text> inline ShortTextRead StoreShortText(const uint8_t* p, Text& out, uint32_t& length) {
    constexpr uint32_t kWord = sizeof(uint64_t);
    // With 16 bytes after the length, every length from 8 to 16 lies inside the stream.
    // The length held in 64 bits: the places computed from it then need no copy widened first.
    const uint64_t n = LoadLE32(p);
    length = uint32_t(n);
    if (n - kWord > kWord) [[unlikely]]
        return ShortTextRead::eDeclined;
    const auto words =
        metastream_detail::WordPair::Load(reinterpret_cast<const char*>(p + sizeof(uint32_t)), n);
    if (words.HasZeroByte()) [[unlikely]]
        return ShortTextRead::eDeclined;
    // Read again, the text is most often as long as before: one compare then.
    if (const size_t size = out.size(); n != size) [[unlikely]] {
        if (n > size)
            return ShortTextRead::eLonger;
        out.resize(n);
    }
    words.Store(out.data(), n);
    return ShortTextRead::eServed;
}

// A text StoreShortText answered eLonger for (8 to 16 bytes with no zero byte; 16 bytes of the stream
// follow `text`'s length field). An empty String (a first load) holds 15 bytes in place: the text then
// comes as 15 bytes of the stream, a copy of fixed size with no call, cut to its length. Longer texts,
// and Strings that already hold some text, grow through the library's append.
// (The capacity test lets the compiler see that the append cannot grow the String: no call is left.)
template <class Text> inline bool StoreTextInPlaceOfEmpty(Text& out, const char* text, uint32_t length) {
    constexpr uint32_t kInPlace = 2 * sizeof(uint64_t) - 1;
    if (!out.empty() || length > kInPlace || out.capacity() < kInPlace) [[unlikely]]
        return false;
    out.append(text, kInPlace);
    out.erase(length);
    return true;
}
template <class Text> inline void StoreLongerShortText(Text& out, const char* text, uint32_t length) {
    if (StoreTextInPlaceOfEmpty(out, text, length)) [[likely]]
        return;
    out.clear();
    out.append(text, length);
}

// The commonest text read of all, from 8 to 16 bytes, at the stream's cursor: StoreShortText, and the
// stream past the text once served. eDeclined also when the stream has failed, reads through its file or
// holds fewer than kShortTextReach bytes from where it stands (near its end): the full read then decides.
template <class Text> inline ShortTextRead ReadShortText(MetaStream& s, Text& out) {
    if (s.BytesInPlace() < kShortTextReach) [[unlikely]]
        return ShortTextRead::eDeclined;
    const uint8_t* const p = s.CursorBytes();
    uint32_t length;
    const ShortTextRead read = StoreShortText(p, out, length);
    if (read == ShortTextRead::eServed) [[likely]]
        s.PassBytes(p, sizeof(uint32_t) + length);
    return read;
}

// Reading a stream in memory: the text's length and bytes in place, built straight into `out`; true when
// served. False, with nothing read, when the stream writes, reads through its file, has failed or holds
// fewer bytes than the length says: MetaStream::SerializeString then takes the text the slow way.
template <class Text> inline bool ReadTextInPlace(MetaStream& s, Text& out) {
    uint32_t length;
    const char* const text = s.TakeSizedBytes(length);
    if (!text) [[unlikely]]
        return false;
    metastream_detail::AssignStoredText(out, text, length);
    return true;
}
