// MetaStream throughput: 1,000,000 Vector3 and 100,000 short Strings written and read through their type
// operations (the Strings also as one array), plain, enciphered and compressed, beside raw deflate and
// inflate of the same body bytes.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "foundation/DCArray.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "foundation/Thread.h"
#include "foundation/Vector.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaStream.h"
#include "filesys/ArchiveBlockCipher.h"
#include "filesys/ZlibRaw.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

constexpr size_t kVectors = 1000000;
constexpr size_t kStrings = 100000;

enum Format { kPlain, kEnciphered, kCompressed, kEncipheredCompressed };

const char* const kFormatNames[] = {"plain", "enciphered", "compressed", "enciphered+compressed"};

std::vector<Vector3>& Vectors() {
    static std::vector<Vector3> v = [] {
        std::vector<Vector3> out(kVectors);
        uint32_t seed = 1;
        Vector3 p(0, 0, 0);
        for (Vector3& x : out) {
            seed = seed * 1664525u + 1013904223u;
            // A random walk, as animation and path data look: neighbours close, few repeated floats.
            p += Vector3(float(int(seed % 201) - 100) * 0.01f, float(int((seed >> 8) % 21) - 10) * 0.001f,
                         float(int((seed >> 16) % 201) - 100) * 0.01f);
            x = p;
        }
        return out;
    }();
    return v;
}

std::vector<String>& Strings() {
    static std::vector<String> s = [] {
        static const char* const words[] = {"agent",   "chore", "scene", "dialog",
                                            "walkbox", "mesh",  "voice", "light"};
        std::vector<String> out(kStrings);
        for (size_t i = 0; i < kStrings; ++i)
            out[i] = String(words[i % 8]) + String("_") + String(int(i));
        return out;
    }();
    return s;
}

template <class T>
void WriteAll(std::vector<uint8_t>& bytes, Format f, std::vector<T>& values, MetaClassDescription* d) {
    bytes.clear();
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.bin", &bytes),
                    MetaStream::eMetaStream_Write, 0, f == kCompressed || f == kEncipheredCompressed);
    s.SetWriteEnciphered(f == kEnciphered || f == kEncipheredCompressed);
    MetaOperationFn fn = d->GetOperation(eMetaOp_Serialize);
    for (T& v : values)
        fn(&v, d, nullptr, &s);
    s.Close();
}

template <class T>
bool ReadAll(std::vector<uint8_t>& bytes, std::vector<T>& values, MetaClassDescription* d) {
    MetaStream s;
    if (!s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.bin", &bytes),
                         MetaStream::eMetaStream_Read))
        return false;
    MetaOperationFn fn = d->GetOperation(eMetaOp_Serialize);
    for (T& v : values)
        fn(&v, d, nullptr, &s);
    return !s.HasError();
}

template <class T> uint64_t BodyBytes(const std::vector<T>& values);
template <> uint64_t BodyBytes(const std::vector<Vector3>& v) {
    return v.size() * 12;
}
template <> uint64_t BodyBytes(const std::vector<String>& v) {
    uint64_t n = 0;
    for (const String& s : v)
        n += 4 + s.size();
    return n;
}

template <class T> void Write(benchmark::State& state, std::vector<T>& values, MetaClassDescription* d) {
    RegisterMetaClassDescriptions();
    const Format f = Format(state.range(0));
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        WriteAll(bytes, f, values, d);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * BodyBytes(values)));
    state.SetLabel(std::string(kFormatNames[f]) + ", file " + std::to_string(bytes.size()) + " bytes");
}

template <class T> void Read(benchmark::State& state, std::vector<T>& values, MetaClassDescription* d) {
    RegisterMetaClassDescriptions();
    const Format f = Format(state.range(0));
    std::vector<uint8_t> bytes;
    WriteAll(bytes, f, values, d);
    std::vector<T> back(values.size());
    for (auto _ : state) {
        if (!ReadAll(bytes, back, d))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * BodyBytes(values)));
    state.SetLabel(kFormatNames[f]);
}

// The body bytes alone (a plain stream after its 8-byte header), for the zlib baselines.
template <class T> std::vector<uint8_t> PlainBody(std::vector<T>& values, MetaClassDescription* d) {
    RegisterMetaClassDescriptions();
    std::vector<uint8_t> bytes;
    WriteAll(bytes, kPlain, values, d);
    return std::vector<uint8_t>(bytes.begin() + 8, bytes.end());
}

template <class T> void Deflate(benchmark::State& state, std::vector<T>& values, MetaClassDescription* d) {
    const std::vector<uint8_t> body = PlainBody(values, d);
    std::vector<uint8_t> packed;
    for (auto _ : state) {
        packed.clear();
        DeflateRaw(body.data(), body.size(), packed);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * body.size()));
    state.SetLabel("zlib raw deflate level 9, " + std::to_string(packed.size()) + " bytes");
}

template <class T> void Inflate(benchmark::State& state, std::vector<T>& values, MetaClassDescription* d) {
    const std::vector<uint8_t> body = PlainBody(values, d);
    std::vector<uint8_t> packed;
    DeflateRaw(body.data(), body.size(), packed);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        InflateRaw(packed.data(), packed.size(), body.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * body.size()));
    state.SetLabel("zlib raw inflate");
}

// The raw-deflate payload of a compressed stream: after the magic and the body length, the class table
// (padded to a whole cipher block when enciphered).
std::vector<uint8_t> CompressedPayload(std::vector<uint8_t>& bytes, Format f) {
    MetaStream s;
    if (!s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.bin", &bytes),
                         MetaStream::eMetaStream_Read))
        return {};
    uint64_t header = 4 + 12 * uint64_t(s.GetClassTable().size());
    if (f == kEncipheredCompressed) {
        const uint64_t block = GetArchiveBlockCipherSettings().mStreamParams[2].mBlockSize;
        header = (header + block - 1) / block * block;
    }
    return std::vector<uint8_t>(bytes.begin() + 8 + std::ptrdiff_t(header), bytes.end());
}

// Processor time, not wall time: on a shared machine the wall clock measures the other processes too.
double ProcessSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// The anchor of the compressed reads: raw inflate of a stream's compressed body into a buffer of the
// size the stream declares. Start inflates once (false, the benchmark skipped, when the stream holds no
// compressed body).
struct RawInflate {
    std::vector<uint8_t> mPayload;
    std::vector<uint8_t> mOut;

    bool Start(benchmark::State& state, std::vector<uint8_t>& bytes, Format f) {
        const uint32_t declared = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 |
                                  uint32_t(bytes[7]) << 24;
        mPayload = CompressedPayload(bytes, f);
        mOut.assign(declared, 0);
        if (InflateRawInto(mPayload.data(), mPayload.size(), mOut.data(), declared))
            return true;
        state.SkipWithError("no compressed payload found");
        return false;
    }
    // Inflates again; answers the processor time it took.
    double Run() {
        const double start = ProcessSeconds();
        InflateRawInto(mPayload.data(), mPayload.size(), mOut.data(), mOut.size());
        benchmark::DoNotOptimize(mOut.data());
        return ProcessSeconds() - start;
    }
};

// One read of the stream into `into`, timed: the processor time it took.
template <class T>
double TimedRead(benchmark::State& state, std::vector<uint8_t>& bytes, std::vector<T>& into,
                 MetaClassDescription* d) {
    const double start = ProcessSeconds();
    if (!ReadAll(bytes, into, d))
        state.SkipWithError("read failed");
    benchmark::DoNotOptimize(into.data());
    return ProcessSeconds() - start;
}

// A compressed read beside raw inflate of the same stream's compressed body into a buffer of its size,
// taking turns in one run. The counter is the read's speed relative to the inflate alone (1 would mean
// that parsing the body costs nothing). read_x_inflate reads into the values of the round before (an
// object read again: each String already holds a text of the same length); read_fresh_x_inflate into
// values made new before the read (a first load: every String starts empty), made and destroyed outside
// the timing.
template <class T>
void ReadVsInflate(benchmark::State& state, std::vector<T>& values, MetaClassDescription* d) {
    RegisterMetaClassDescriptions();
    const Format f = Format(state.range(0));
    std::vector<uint8_t> bytes;
    WriteAll(bytes, f, values, d);
    RawInflate inflater;
    if (!inflater.Start(state, bytes, f))
        return;
    // Both sides start warm: the inflate above has touched its output, and one read touches the body
    // buffer and the values before the timing (else the first of the few rounds pays the page faults).
    std::vector<T> back(values.size());
    if (!ReadAll(bytes, back, d)) {
        state.SkipWithError("read failed");
        return;
    }
    double read = 0, inflate = 0, freshRead = 0;
    for (auto _ : state) {
        read += TimedRead(state, bytes, back, d);
        inflate += inflater.Run();
        std::vector<T> fresh(values.size());
        freshRead += TimedRead(state, bytes, fresh, d);
    }
    state.counters["read_x_inflate"] = inflate / read;
    state.counters["read_fresh_x_inflate"] = inflate / freshRead;
    state.counters["read_MBps"] = double(state.iterations()) * double(BodyBytes(values)) / read / 1e6;
    state.SetLabel(kFormatNames[f]);
}

// The same Strings as one DCArray<String>, as arrays of texts are stored: read into a new array (a load
// makes it empty: each String is made in place and takes its text), beside raw inflate of the same
// stream's compressed body into a buffer of its size, taking turns in one run. The array read is made
// and destroyed outside the timing.
void BM_MetaStreamReadVsInflateStringArray(benchmark::State& state) {
    RegisterMetaClassDescriptions();
    const Format f = Format(state.range(0));
    MetaClassDescription* const d = GetMetaClassDescription<DCArray<String>>();
    std::vector<DCArray<String>> values(1);
    for (const String& text : Strings())
        values[0].PushBack(text);
    std::vector<uint8_t> bytes;
    WriteAll(bytes, f, values, d);
    RawInflate inflater;
    if (!inflater.Start(state, bytes, f))
        return;
    {
        std::vector<DCArray<String>> warm(1);
        if (!ReadAll(bytes, warm, d) || warm[0].GetSize() != int(kStrings)) {
            state.SkipWithError("read failed");
            return;
        }
    }
    double read = 0, inflate = 0;
    for (auto _ : state) {
        std::vector<DCArray<String>> back(1);
        read += TimedRead(state, bytes, back, d);
        inflate += inflater.Run();
    }
    state.counters["read_x_inflate"] = inflate / read;
    state.counters["read_MBps"] = double(state.iterations()) * double(4 + BodyBytes(Strings())) / read / 1e6;
    state.SetLabel(kFormatNames[f]);
}

void BM_MetaStreamWriteVector3(benchmark::State& s) {
    Write(s, Vectors(), GetMetaClassDescription<Vector3>());
}
void BM_MetaStreamReadVector3(benchmark::State& s) {
    Read(s, Vectors(), GetMetaClassDescription<Vector3>());
}
void BM_MetaStreamWriteString(benchmark::State& s) {
    Write(s, Strings(), GetMetaClassDescription<String>());
}
void BM_MetaStreamReadString(benchmark::State& s) {
    Read(s, Strings(), GetMetaClassDescription<String>());
}
// String reads borrow the main thread's scratch buffer; with it locked they take the heap instead.
void BM_MetaStreamReadStringScratch(benchmark::State& state) {
    RegisterMetaClassDescriptions();
    RecordMainThread();
    const bool locked = state.range(0) != 0;
    std::vector<String>& values = Strings();
    std::vector<uint8_t> bytes;
    WriteAll(bytes, kPlain, values, GetMetaClassDescription<String>());
    std::vector<String> back(values.size());
    if (locked)
        FastTempBuffer::Lock();
    for (auto _ : state) {
        if (!ReadAll(bytes, back, GetMetaClassDescription<String>()))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(back.data());
    }
    FastTempBuffer::Unlock();
    state.SetBytesProcessed(int64_t(state.iterations() * BodyBytes(values)));
    state.SetLabel(locked ? "plain, scratch locked (heap)" : "plain, scratch free");
}
void BM_MetaStreamReadVsInflateVector3(benchmark::State& s) {
    ReadVsInflate(s, Vectors(), GetMetaClassDescription<Vector3>());
}
void BM_MetaStreamReadVsInflateString(benchmark::State& s) {
    ReadVsInflate(s, Strings(), GetMetaClassDescription<String>());
}
void BM_ZlibDeflateVector3Body(benchmark::State& s) {
    Deflate(s, Vectors(), GetMetaClassDescription<Vector3>());
}
void BM_ZlibInflateVector3Body(benchmark::State& s) {
    Inflate(s, Vectors(), GetMetaClassDescription<Vector3>());
}
void BM_ZlibDeflateStringBody(benchmark::State& s) {
    Deflate(s, Strings(), GetMetaClassDescription<String>());
}
void BM_ZlibInflateStringBody(benchmark::State& s) {
    Inflate(s, Strings(), GetMetaClassDescription<String>());
}

} // namespace

BENCHMARK(BM_MetaStreamWriteVector3)
    ->DenseRange(kPlain, kEncipheredCompressed)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaStreamReadVector3)->DenseRange(kPlain, kEncipheredCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflateVector3Body)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateVector3Body)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaStreamWriteString)->DenseRange(kPlain, kEncipheredCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaStreamReadString)->DenseRange(kPlain, kEncipheredCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaStreamReadStringScratch)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaStreamReadVsInflateVector3)
    ->DenseRange(kCompressed, kEncipheredCompressed)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaStreamReadVsInflateString)
    ->DenseRange(kCompressed, kEncipheredCompressed)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaStreamReadVsInflateStringArray)
    ->DenseRange(kCompressed, kEncipheredCompressed)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflateStringBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateStringBody)->Unit(benchmark::kMillisecond);
