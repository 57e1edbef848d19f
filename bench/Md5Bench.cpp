// MD5 throughput beside OpenSSL's on the same bytes: one 64 MB buffer, and 1,000,000 short texts digested
// one by one. OpenSSL is measured at its fastest per text: the one-shot MD5() and a reused digest context
// (EVP_Digest looks the algorithm up on every call, several times the digest of a short text).
#include "foundation/Md5.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr size_t kBufferBytes = 64u << 20;
constexpr int kShortTextCount = 1000000;

const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> v(kBufferBytes);
        uint32_t seed = 12345;
        for (uint8_t& b : v) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(seed >> 16);
        }
        return v;
    }();
    return bytes;
}

// Names as the engine digests them, 10 to 45 bytes, packed end to end.
struct ShortTexts {
    std::string mBytes;
    std::vector<uint32_t> mEnds;
};
const ShortTexts& Texts() {
    static const ShortTexts texts = [] {
        const char* const stems[] = {"prefs.prop",
                                     "Walk Animation - Fade In Time",
                                     "Hero_Face_DIFFUSE.d3dtx",
                                     "_boot.lua",
                                     "Scene Audio Reverb",
                                     "sync/manifest.json"};
        ShortTexts t;
        t.mEnds.reserve(kShortTextCount);
        for (int i = 0; i < kShortTextCount; ++i) {
            t.mBytes += stems[i % 6];
            t.mBytes += std::to_string(i);
            t.mEnds.push_back(static_cast<uint32_t>(t.mBytes.size()));
        }
        return t;
    }();
    return texts;
}

struct EngineMd5 {
    static void Digest(const void* bytes, size_t n, uint8_t* digest) {
        Md5Context context;
        Md5Init(&context);
        Md5Update(&context, bytes, n);
        Md5Final(digest, &context);
    }
};

// OpenSSL's one-shot MD5() (deprecated in OpenSSL 3 but still its lightest path for a short text).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct OpenSslMd5 {
    static void Digest(const void* bytes, size_t n, uint8_t* digest) {
        MD5(static_cast<const unsigned char*>(bytes), n, digest);
    }
};
#pragma GCC diagnostic pop

// One EVP context with the algorithm fetched once, reused for every text.
struct OpenSslMd5Reused {
    struct Context {
        EVP_MD_CTX* mpContext = EVP_MD_CTX_new();
        EVP_MD* mpMd5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
        ~Context() {
            EVP_MD_free(mpMd5);
            EVP_MD_CTX_free(mpContext);
        }
    };
    static void Digest(const void* bytes, size_t n, uint8_t* digest) {
        static Context context;
        unsigned int length = 0;
        EVP_DigestInit_ex(context.mpContext, context.mpMd5, nullptr);
        EVP_DigestUpdate(context.mpContext, bytes, n);
        EVP_DigestFinal_ex(context.mpContext, digest, &length);
    }
};

template <class Md5> void DigestBuffer() {
    uint8_t digest[kMd5DigestBytes];
    Md5::Digest(Buffer().data(), Buffer().size(), digest);
    benchmark::DoNotOptimize(digest);
}

template <class Md5> void DigestTexts() {
    const ShortTexts& t = Texts();
    uint8_t digest[kMd5DigestBytes];
    uint32_t begin = 0;
    for (const uint32_t end : t.mEnds) {
        Md5::Digest(t.mBytes.data() + begin, end - begin, digest);
        benchmark::DoNotOptimize(digest);
        begin = end;
    }
}

template <class Md5> void BM_Md5Buffer64MB(benchmark::State& state) {
    Buffer(); // made before the clock runs
    for (auto _ : state)
        DigestBuffer<Md5>();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufferBytes));
}

template <class Md5> void BM_Md5ShortTexts(benchmark::State& state) {
    Texts();
    for (auto _ : state)
        DigestTexts<Md5>();
    state.SetItemsProcessed(state.iterations() * kShortTextCount);
}

template <void (*Work)()> double Seconds() {
    const auto start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The summary: the engine's throughput as a ratio of OpenSSL's on the same work (goal: 0.8 or more), the
// short texts against OpenSSL's faster per-text path of the two.
void BM_Md5RatioToOpenSsl(benchmark::State& state) {
    double engineBuffer = 0, opensslBuffer = 0, engineTexts = 0, opensslTexts = 0, reusedTexts = 0;
    Buffer();
    Texts();
    for (auto _ : state) {
        engineBuffer += Seconds<&DigestBuffer<EngineMd5>>();
        opensslBuffer += Seconds<&DigestBuffer<OpenSslMd5>>();
        engineTexts += Seconds<&DigestTexts<EngineMd5>>();
        opensslTexts += Seconds<&DigestTexts<OpenSslMd5>>();
        reusedTexts += Seconds<&DigestTexts<OpenSslMd5Reused>>();
    }
    state.counters["buffer_throughput_vs_openssl"] = opensslBuffer / engineBuffer;
    state.counters["short_texts_vs_openssl_md5"] = opensslTexts / engineTexts;
    state.counters["short_texts_vs_openssl_reused_ctx"] = reusedTexts / engineTexts;
    state.counters["short_texts_throughput_vs_openssl"] = std::min(opensslTexts, reusedTexts) / engineTexts;
}

} // namespace

BENCHMARK(BM_Md5Buffer64MB<EngineMd5>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5Buffer64MB<OpenSslMd5>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5ShortTexts<EngineMd5>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5ShortTexts<OpenSslMd5>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5ShortTexts<OpenSslMd5Reused>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5RatioToOpenSsl)->Iterations(3)->Unit(benchmark::kMillisecond);
