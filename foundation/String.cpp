// String: buffers through the String arena, number forms, concatenation and the console bridge.
#include "foundation/String.h"

#include "foundation/CRC32.h"
#include "foundation/Console.h"
#include "foundation/StringArena.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <new>

// Implements String's storage, number forms and concatenation. The allocator sends each heap
// buffer through StringBufferAlloc and StringBufferFree, which pass it to the String arena and
// count it. Append, Assign and Insert first copy a source that lies in their own buffer, then edit
// through GrowWithRetry. The operators taking a temporary build on Append and Insert to keep its
// buffer, while those taking two lasting operands reserve the full length and fill a new String.
static_assert(sizeof(String) == sizeof(StringBase), "String adds no members to the standard string");

namespace {
std::atomic<uint64_t> gBufferAllocs{0};
std::atomic<uint64_t> gBufferFrees{0};
} // namespace

void* StringBufferAlloc(size_t bytes) {
    // The arena takes a 32-bit size, so the cast below would cut a larger one down and return a
    // block that is too short.
    if (bytes > 0xFFFFFFFFu)
        throw std::bad_alloc();
    void* p = StringArena::Alloc(static_cast<uint32_t>(bytes));
    if (!p)
        throw std::bad_alloc();
    // Counted after success, so a request that throws leaves no trace. Relaxed order is enough
    // because no other data depends on the counters.
    gBufferAllocs.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void StringBufferFree(void* p, size_t bytes) noexcept {
    if (!p)
        return;
    gBufferFrees.fetch_add(1, std::memory_order_relaxed);
    StringArena::Free(p, static_cast<uint32_t>(bytes));
}

StringBufferStats GetStringBufferStats() {
    // The two loads are separate. While other threads work, a buffer allocated and freed between
    // them can make mFrees exceed mAllocs, so an unsigned difference may wrap.
    StringBufferStats s;
    s.mAllocs = gBufferAllocs.load(std::memory_order_relaxed);
    s.mFrees = gBufferFrees.load(std::memory_order_relaxed);
    return s;
}

// Constant-initialised, so static initialisers of other files may copy it at any time. Clang 14 cannot
// evaluate libstdc++ 12's string constructor at compile time; its builds (the fuzz programs) initialise it
// before main like any other static.
#if defined(__clang__)
const String String::EmptyString;
#else
constinit const String String::EmptyString;
#endif

String ReturnEmptyString() {
    return String::EmptyString;
}

namespace {
template <class... Args> String Formatted(const char* format, Args... args) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0)
        return String();
    // snprintf returns the length without the terminating zero, so a result of 64 would already
    // have lost its last character.
    if (static_cast<size_t>(n) < sizeof buffer)
        return String(buffer, buffer + n);
    // Only "%f" of a very large float gets here.
    String out(static_cast<size_t>(n), '\0');
    // The extra 1 is for the terminating zero, which lands on the String's own terminator at
    // data() + size().
    std::snprintf(out.data(), out.size() + 1, format, args...);
    return out;
}
} // namespace

String::String(int value) : StringBase(Formatted("%d", value)) {}
String::String(uint32_t value) : StringBase(Formatted("%" PRIu32, value)) {}
String::String(uint64_t value) : StringBase(Formatted("%" PRIu64, value)) {}
// "%f" writes six decimals, so 1.5f becomes "1.500000".
String::String(float value) : StringBase(Formatted("%f", static_cast<double>(value))) {}

namespace {
// The standard growth may ask for more than needed; when that fails, build once with the exact
// size and swap it in, so that a failure leaves the String as it was.
template <class Op> void GrowWithRetry(String& s, size_t finalSize, Op&& op) {
    try {
        // The operation may run twice, so it must be repeatable and its source must not lie inside
        // s; the callers see to that.
        op(static_cast<StringBase&>(s));
    } catch (const std::bad_alloc&) {
        // The result already fitted, so a buffer of exact size would not help.
        if (finalSize <= s.capacity())
            throw;
        // With 100 characters in a full buffer and 20 to append, a doubling library asks for room
        // for 200, this retry for 120. s is untouched until the swap, so a second failure also
        // leaves it whole.
        String exact;
        exact.reserve(finalSize);
        exact.assign(s.data(), s.size());
        op(static_cast<StringBase&>(exact));
        s.swap(exact);
    }
}
} // namespace

String& String::Append(std::string_view s) {
    if (s.empty())
        return *this;
    // A source inside this String may move when the buffer grows: copy it first in that case.
    if (s.data() >= data() && s.data() < data() + size() + 1) {
        // The copy has a buffer of its own, so the nested call fails this test and goes on to the
        // append.
        const String copy(s);
        return Append(copy.View());
    }
    GrowWithRetry(*this, size() + s.size(), [s](StringBase& b) { b.append(s.data(), s.size()); });
    return *this;
}

String& String::Assign(std::string_view s) {
    if (s.data() >= data() && s.data() < data() + size() + 1) {
        const String copy(s);
        // A view of this String's own text is no longer than that text, so the assignment fits the
        // present buffer and needs no retry.
        StringBase::assign(copy.data(), copy.size());
        return *this;
    }
    GrowWithRetry(*this, s.size(), [s](StringBase& b) { b.assign(s.data(), s.size()); });
    return *this;
}

String& String::Insert(size_t pos, std::string_view s) {
    // A position past the end means the end; the standard insert would throw std::out_of_range.
    if (pos > size())
        pos = size();
    if (s.data() >= data() && s.data() < data() + size() + 1) {
        const String copy(s);
        return Insert(pos, copy.View());
    }
    GrowWithRetry(*this, size() + s.size(), [pos, s](StringBase& b) { b.insert(pos, s.data(), s.size()); });
    return *this;
}

uint32_t String::CRC32(bool foldless) const noexcept {
    if (empty())
        return 0;
    return foldless ? ::CRC32(0, data(), size()) : CRC32Folded(0, data(), size());
}

String BytesToHexString(const void* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    String out;
    if (!bytes || count == 0)
        return out;
    out.resize(count * 2);
    // Unsigned bytes keep the table index in range: a signed byte from 0x80 up would shift to a
    // negative index. 0x3f gives 3 and 15, hence "3f".
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[b[i] >> 4];
        out[2 * i + 1] = kDigits[b[i] & 15];
    }
    return out;
}

String operator+(const String& a, const String& b) {
    String r;
    r.reserve(a.size() + b.size());
    r.append(a).append(b);
    return r;
}
String operator+(String&& a, const String& b) {
    // Append returns an lvalue reference; without the move the result would be a copy instead of
    // taking a's buffer.
    return std::move(a.Append(b.View()));
}
String operator+(const String& a, String&& b) {
    // b's buffer is used only if both texts fit. With 10 bytes in a and 20 in b, a capacity of 30
    // is enough, while 25 leads to a new String.
    if (b.capacity() >= a.size() + b.size()) {
        b.Insert(0, a.View());
        return std::move(b);
    }
    return a + static_cast<const String&>(b);
}
String operator+(String&& a, String&& b) {
    // a's buffer is preferred, since appending moves none of its bytes. b's is taken when it alone
    // has the room; when neither has, a grows.
    if (a.capacity() < a.size() + b.size() && b.capacity() >= a.size() + b.size()) {
        b.Insert(0, a.View());
        return std::move(b);
    }
    return std::move(a.Append(b.View()));
}
String operator+(const String& a, const char* b) {
    return a + std::string_view(b ? b : "");
}
String operator+(String&& a, const char* b) {
    return std::move(a.Append(std::string_view(b ? b : "")));
}
String operator+(const char* a, const String& b) {
    const std::string_view av(a ? a : "");
    String r;
    r.reserve(av.size() + b.size());
    r.append(av.data(), av.size()).append(b);
    return r;
}
String operator+(const char* a, String&& b) {
    // Unlike the overload with a String on the left, this one makes no capacity test: b grows if
    // it must.
    b.Insert(0, std::string_view(a ? a : ""));
    return std::move(b);
}
String operator+(const String& a, char b) {
    String r;
    r.reserve(a.size() + 1);
    r.append(a).push_back(b);
    return r;
}
String operator+(String&& a, char b) {
    a.push_back(b);
    return std::move(a);
}
String operator+(char a, const String& b) {
    String r;
    r.reserve(b.size() + 1);
    r.push_back(a);
    r.append(b);
    return r;
}
String operator+(const String& a, std::string_view b) {
    String r;
    r.reserve(a.size() + b.size());
    r.append(a).append(b.data(), b.size());
    return r;
}
String operator+(String&& a, std::string_view b) {
    return std::move(a.Append(b));
}

ConsoleLine& operator<<(ConsoleLine& line, const String& text) {
    return line << text.View();
}
ConsoleLine& operator<<(ConsoleLine&& line, const String& text) {
    // The named parameter is an lvalue, so this reaches the ConsoleLine& form. For a temporary
    // line the returned reference is good until the end of the full expression.
    return line << text.View();
}
