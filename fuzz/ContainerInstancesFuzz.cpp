// Fuzz target: reading the container instances of the start-up table (arrays, lists, maps and sets of
// strings, maps, handles, symbols and vectors) from a stream of any bytes.
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/typereg/ContainerSamples.h"
#include "typereg/TypeRegistration.h"

#include <memory>

namespace {

void RegisterContainerInstanceTypes() {
    RegisterMetaClassDescriptions();
    RegisterTypeRegDescriptions();
}

// Reads the stream whole into a sample that already holds elements: a failed read must keep them all,
// and no read may give back more elements than the stream held bytes.
void ReadInto(const cvtest::ContainerSample& sample, MetaStream& s) {
    MetaClassDescription* d = sample.mpType();
    void* object = d->New();
    if (!object)
        return;
    sample.mpFill(object);
    const int held = sample.mpCount(object);
    const uint64_t bytes = s.GetRemaining();
    const bool read = PerformMetaReadWhole(s, object, d);
    const int now = sample.mpCount(object);
    d->Delete(object);
    if (!read && now != held)
        FuzzFail("a failed read changed the container");
    if (read && uint64_t(now - held) > bytes)
        FuzzFail("a container holds more new elements than the stream held bytes");
}

} // namespace

// The first byte chooses the container type, the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterContainerInstanceTypes();
    if (size == 0)
        return 0;
    const auto samples = cvtest::ContainerSamples();
    const cvtest::ContainerSample& sample = samples[data[0] % samples.size()];
    MetaStream s;
    if (s.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>("fuzz.bin", std::vector<uint8_t>(data + 1, data + size)),
            MetaStream::eMetaStream_Read))
        ReadInto(sample, s);
    s.Close();
    return 0;
}

// Each sample as our writer stores it, plain and compressed, after the byte that chooses its type.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterContainerInstanceTypes();
    const auto samples = cvtest::ContainerSamples();
    for (size_t i = 0; i < samples.size(); ++i)
        for (bool compressed : {false, true}) {
            MetaClassDescription* d = samples[i].mpType();
            void* object = d->New();
            samples[i].mpFill(object);
            std::vector<uint8_t> bytes;
            {
                MetaStream s;
                s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.bin", &bytes),
                                MetaStream::eMetaStream_Write, 0, compressed);
                PerformMetaSerialize(s, object, d);
                s.Close();
            }
            d->Delete(object);
            bytes.insert(bytes.begin(), uint8_t(i));
            out.push_back(std::move(bytes));
        }
}
