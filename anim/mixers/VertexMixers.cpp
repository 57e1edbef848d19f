// The mixers of a mesh's animated vertices: positions and normals blended block by block. Records share
// sample blocks and copy only what they write; a record carrying the whole weight is shared, not copied.
#include "anim/mixers/MixerWalk.h"
#include "object/MetaOperationData.h"
#include "anim/values/VertexSampleValueMeta.h"
#include "render/C3VertexSampleData.h"

namespace {

template <class S> struct VertexTraits {
    using D = typename S::SampleData;
    using Record = ComputedValue<S>;

    static constexpr bool kFoldsAdditive = true;
    // A record that does not count adds nothing, not even its additive part.
    static constexpr bool kFoldsUncounted = false;

    // The result's block is where the records take their sample count from.
    static void Prepare(Record& out) { GetOrCreateVertexSampleData(out.mValue.mpData); }

    // A record starts with a zeroed block of the result's sample count.
    static void Reset(Record* place, const Record& out) {
        Record& record = *::new (place) Record();
        if (C3VertexSampleDataBase* const block = GetOrCreateVertexSampleData(record.mValue.mpData))
            block->Resize(out.mValue.GetNumSamples());
    }

    // Adds `source` x w into `accumulator`, or shares it when it carries the whole weight into an empty
    // accumulator.
    static void Accumulate(S& accumulator, const S& source, float w) {
        if (!source.mpData)
            return;
        if (w > kMixerWholeWeight && !accumulator.mpData) {
            accumulator.mpData = source.mpData;
            return;
        }
        if (C3VertexSampleDataBase* const block = MakeUniqueVertexSampleData(accumulator.mpData))
            D::AddScaled(*block, *source.mpData, w);
    }

    static void Reduce(const Record* records, int32_t count, float inv, S& group) {
        for (int32_t i = 0; i < count; ++i)
            Accumulate(group, records[i].mValue, records[i].mContribution * inv);
    }

    static void Fold(S& accumulated, const Record& record, float passProduct) {
        Accumulate(accumulated, record.mAdditiveValue, passProduct);
    }

    // The lowest group's samples copied into the result's own block, then each higher group lerped in.
    // False when the copy cannot be had (no memory, or samples stored other than 12 bytes apart).
    static bool Blend(Record& out, const Record* groups, int32_t count, float invLargest) {
        if (!CopyVertexSampleData(out.mValue.mpData, groups[count - 1].mValue.mpData))
            return false;
        C3VertexSampleDataBase& result = *out.mValue.mpData;
        for (int32_t i = count - 2; i >= 0; --i)
            if (groups[i].mValue.mpData)
                D::Lerp(result, *groups[i].mValue.mpData, groups[i].mContribution * invLargest);
        if constexpr (requires { D::Normalize(result); })
            D::Normalize(result);
        return true;
    }
};

} // namespace

template <> struct MixerTraits<C3PositionSamples> : VertexTraits<C3PositionSamples> {};
template <> struct MixerTraits<C3NormalSamples> : VertexTraits<C3NormalSamples> {};

template class AnimationMixer<C3PositionSamples>;
template class AnimationMixer<C3NormalSamples>;

void RegisterVertexMixerOperations() {
    AddStaticMetaOperation(GetMetaClassDescription<C3PositionSamples>(), eMetaOp_CreateAnimMixer,
                           AnimationMixer<C3PositionSamples>::CreateAnimMixer);
    AddStaticMetaOperation(GetMetaClassDescription<C3NormalSamples>(), eMetaOp_CreateAnimMixer,
                           AnimationMixer<C3NormalSamples>::CreateAnimMixer);
}
