// Fuzz target: a vertex sample block read from a stream: its counts and raw samples.
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "foundation/Vector.h"
#include "render/C3VertexSampleData.h"

#include <memory>

namespace {

std::unique_ptr<MetaStreamMemoryFile> SampleDataFile(const uint8_t* data, size_t size) {
    // Copies the input into a vector, so the stream owns its bytes and the fuzzer's read-only
    // buffer stays untouched.
    return std::make_unique<MetaStreamMemoryFile>("fuzz.bin", std::vector<uint8_t>(data, data + size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    MetaStream s;
    // Input that does not open as a stream is no failure; the run ends before a block is made.
    if (!s.OpenOwnedFile(SampleDataFile(data, size), MetaStream::eMetaStream_Read))
        return 0;
    Ptr<C3VertexSampleDataBase> block(new C3VertexSampleDataBase);
    const bool read = PerformMetaSerialize(s, block.get(), GetMetaClassDescription<C3VertexSampleDataBase>());
    if (!read && block->GetNumSamples() != 0)
        FuzzFail("a refused block kept samples");
    // Both factors are widened before multiplying: 65536 samples of 65536 bytes make 2^32, which
    // 32 bits would wrap to 0 and so pass as fitting.
    if (read && (block->GetSampleSize() < C3VertexSampleDataBase::kSampleBytes ||
                 uint64_t(block->GetNumSamples()) * uint64_t(block->GetSampleSize()) > size))
        FuzzFail("a block larger than the data, or of samples shorter than three floats");
    // The blend loops must stay inside the block whatever its sample size.
    Ptr<C3VertexSampleDataBase> other(new C3VertexSampleDataBase);
    // The second block is never read into, so the two sample counts can differ here. Both calls
    // also run after a refused read.
    C3PositionSampleData::Add(*other, *block);
    C3NormalSampleData::Normalize(*block);
    s.Close();
    return 0;
}

// Blocks our writer stores: none, one and five samples.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (const int32_t count : {0, 1, 5}) {
        Ptr<C3VertexSampleDataBase> block(new C3VertexSampleDataBase);
        // Resize comes first because the loop writes through GetSample in place; a count of 5
        // gives x values 0 to 4.
        block->Resize(count);
        for (int32_t i = 0; i < count; ++i)
            *block->GetSample(i) = Vector3(float(i), 1.0f, -2.0f);
        std::vector<uint8_t> bytes;
        {
            // The stream writes through a pointer to the vector, so it is closed and destroyed
            // before the bytes are moved out.
            MetaStream s;
            s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.bin", &bytes),
                            MetaStream::eMetaStream_Write);
            s.SetWriteEnciphered(false);
            PerformMetaSerialize(s, block.get(), GetMetaClassDescription<C3VertexSampleDataBase>());
            s.Close();
        }
        out.push_back(std::move(bytes));
    }
}
