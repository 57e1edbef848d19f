// Raw deflate and checked raw inflate over zlib, with zlib's memory from the global heap.
#include "filesys/ZlibRaw.h"

#include <zlib.h>

#include <climits>

#include "foundation/LibraryHeap.h"

namespace {

constexpr int kLevel = 9;
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;

z_stream NewStream() {
    z_stream z{};
    z.zalloc = &ZlibHeapAlloc;
    z.zfree = &ZlibHeapFree;
    return z;
}

bool InitDeflate(z_stream& z) {
    return deflateInit2(&z, kLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
}

} // namespace

bool DeflateRawInto(const uint8_t* src, uint64_t length, uint8_t* out, uint64_t capacity,
                    uint64_t& produced) {
    produced = 0;
    if (length > UINT_MAX || capacity > UINT_MAX || !out)
        return false;
    z_stream z = NewStream();
    if (!InitDeflate(z))
        return false;
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = uInt(length);
    z.next_out = out;
    z.avail_out = uInt(capacity);
    // Z_OK here means the output did not fit: that is a failure, not a partial success.
    const int rc = deflate(&z, Z_FINISH);
    produced = z.total_out;
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

uint64_t DeflateRawBound(uint64_t length) {
    if (length > UINT_MAX)
        return 0;
    z_stream z = NewStream();
    if (!InitDeflate(z))
        return 0;
    const uLong bound = deflateBound(&z, uLong(length));
    deflateEnd(&z);
    return bound;
}

bool DeflateRaw(const uint8_t* src, uint64_t length, std::vector<uint8_t>& out) {
    const uint64_t bound = DeflateRawBound(length);
    if (bound == 0)
        return false;
    const size_t base = out.size();
    out.resize(base + bound);
    uint64_t produced = 0;
    if (!DeflateRawInto(src, length, out.data() + base, bound, produced)) {
        out.resize(base);
        return false;
    }
    out.resize(base + produced);
    return true;
}

bool InflateRaw(const uint8_t* src, uint64_t length, uint64_t expected, std::vector<uint8_t>& out) {
    if (length > UINT_MAX || expected > UINT_MAX)
        return false;
    z_stream z = NewStream();
    if (inflateInit2(&z, kRawWindowBits) != Z_OK)
        return false;
    const size_t base = out.size();
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = uInt(length);
    uint64_t produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        // Grow by what the input could plausibly hold, never past the declared length.
        const uint64_t left = expected - produced;
        uint64_t step = left < (1u << 16) ? left : (1u << 16);
        if (produced > step)
            step = produced < left ? produced : left; // doubling
        if (step == 0)
            step = 1; // room to find out whether the stream ends here or holds more
        out.resize(base + produced + step);
        z.next_out = out.data() + base + produced;
        z.avail_out = uInt(step);
        rc = inflate(&z, Z_NO_FLUSH);
        produced = z.total_out;
        if (rc == Z_OK && z.avail_out != 0 && z.avail_in == 0)
            rc = Z_DATA_ERROR; // input ran out before the end of the stream
        if (produced > expected)
            rc = Z_DATA_ERROR;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END || produced != expected) {
        out.resize(base);
        return false;
    }
    out.resize(base + produced);
    return true;
}

bool InflateRawInto(const uint8_t* src, uint64_t length, uint8_t* out, uint64_t expected) {
    if (length > UINT_MAX || expected > UINT_MAX || (!out && expected > 0))
        return false;
    z_stream z = NewStream();
    if (inflateInit2(&z, kRawWindowBits) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = uInt(length);
    // A stream that would give more stops with the buffer full but without its end, and fails.
    z.next_out = out;
    z.avail_out = uInt(expected);
    const int rc = inflate(&z, Z_FINISH);
    const uint64_t produced = z.total_out;
    inflateEnd(&z);
    return rc == Z_STREAM_END && produced == expected;
}
