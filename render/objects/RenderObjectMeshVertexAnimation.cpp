// Vertex animation of a mesh render object: position and normal values aimed at a mesh's vertex
// animations by name join the mixers of every mesh instance whose mesh has such an animation; each drawn
// frame the mixers blend their samples over the mesh's rest samples into the instance's animated buffers.
#include <cstring>

#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/VertexSampleValueMeta.h"
#include "foundation/Console.h"
#include "foundation/ScratchBuffer.h"
#include "render/C3VertexBuffer.h"
#include "render/C3VertexSampleData.h"
#include "render/objects/MeshAnimationMixers.h"
#include "render/objects/RenderObject_Mesh.h"

namespace {

using MeshInstance = RenderObject_Mesh::MeshInstance;
using VertexAnimationInstance = RenderObject_Mesh::VertexAnimationInstance;

// Value kinds that reach the mesh's vertex animations.
constexpr int32_t kPositionSamplesKind = 65;
constexpr int32_t kNormalSamplesKind = 66;
// A mixer contributing this much or less changes nothing.
constexpr float kMinVertexContribution = 0.000001f;

// The mesh an instance holds now, loading it when it is not yet loaded.
D3DMesh* MeshOf(MeshInstance& instance) {
    return instance.mhD3DMesh.GetObject();
}

// Binds the value to the mixer slot, made for the value's type on first use. A value of another type
// than the slot's would be computed into a record of the wrong type: it is not bound.
void BindToMixer(AnimationMixerBase*& mixer, MetaClassDescription* type, PlaybackController* controller,
                 AnimationValueInterfaceBase* value) {
    if (value->GetValueDescription() != type)
        return;
    if (!mixer)
        mixer = NewMixerForValueType(type);
    if (mixer)
        mixer->AddEntry(controller, value, &kMeshMixerFullWeight);
}

// A sample block for the frame: from the scratch buffers, else (scratch exhausted) from the heap.
Ptr<C3VertexSampleDataBase> FrameSamples(int32_t count) {
    Ptr<C3VertexSampleDataBase> block(new C3VertexSampleDataBase(C3FastTempAllocator::Get()));
    if (block && block->Resize(count))
        return block;
    block = Ptr<C3VertexSampleDataBase>(new C3VertexSampleDataBase());
    if (block && block->Resize(count))
        return block;
    return Ptr<C3VertexSampleDataBase>();
}

// A frame copy of the rest samples, made on the first blend; the rest samples stay untouched.
C3VertexSampleDataBase* Accumulator(Ptr<C3VertexSampleDataBase>& accumulator,
                                    const Ptr<C3VertexSampleDataBase>& rest) {
    if (!accumulator) {
        accumulator = FrameSamples(rest->GetNumSamples());
        if (accumulator)
            std::memcpy(accumulator->GetFloats(), rest->GetFloats(),
                        size_t(rest->GetNumSamples()) * size_t(rest->GetSampleSize()));
    }
    return accumulator.get();
}

// One sample kind of the instance's vertex animations: the rest samples, the frame's accumulator and
// whether any mixer changed it.
template <class Samples> struct SampleChannel {
    const Ptr<C3VertexSampleDataBase>& mRest;
    Ptr<C3VertexSampleDataBase> mAccumulator;
    bool mbAnimated = false;
};

// Mixes one animation's mixer of a kind and blends its samples into the accumulator from the run's first
// vertex. False when the run or the mixed samples do not fit the rest samples.
template <class Samples>
bool BlendAnimation(SampleChannel<Samples>& channel, AnimationMixerBase& mixer,
                    const D3DMesh::VertexAnimation& run) {
    const int32_t restCount = channel.mRest ? channel.mRest->GetNumSamples() : 0;
    if (run.mStartIndex < 0 || run.mNumVertices < 0 ||
        int64_t(run.mStartIndex) + run.mNumVertices > restCount)
        return false;
    // An empty run changes no vertex (and a mesh without animated vertices has no rest samples to copy).
    if (run.mNumVertices == 0)
        return true;
    ComputedValue<Samples> result;
    result.mValue.mpData = FrameSamples(run.mNumVertices);
    if (!result.mValue.mpData)
        return true;
    mixer.ComputeValue(&result, nullptr, 0.0f, &kMeshMixerWholeContribution);
    if (!(result.mContribution > kMinVertexContribution))
        return true;
    // A result of another count than the run's is never read (the mixer may have grown the block in its
    // own scratch records, which are gone now).
    const C3VertexSampleDataBase* const mixed = result.mValue.mpData.get();
    const C3VertexSampleDataBase* const additive = result.mAdditiveValue.mpData.get();
    if (!mixed || mixed->GetNumSamples() != run.mNumVertices ||
        (additive && additive->GetNumSamples() != 0 && additive->GetNumSamples() != run.mNumVertices))
        return false;
    C3VertexSampleDataBase* const accumulator = Accumulator(channel.mAccumulator, channel.mRest);
    if (!accumulator)
        return true;
    Samples::SampleData::Lerp(*accumulator, *mixed, result.mContribution, run.mStartIndex);
    if (additive)
        Samples::SampleData::Add(*accumulator, *additive, run.mStartIndex);
    channel.mbAnimated = true;
    return true;
}

// The accumulator's samples into the buffer, its old contents discarded; no more than the buffer holds.
void Upload(C3VertexBuffer* buffer, const C3VertexSampleDataBase& samples) {
    if (!buffer || !buffer->Lock(false))
        return;
    if (void* const data = buffer->GetLockedData()) {
        const size_t bytes = size_t(samples.GetNumSamples()) * size_t(samples.GetSampleSize());
        const size_t room = size_t(buffer->mNumVerts) * size_t(buffer->mVertSize);
        std::memcpy(data, samples.GetFloats(), bytes < room ? bytes : room);
    }
    buffer->Unlock();
}

// The channel's frame samples when it was animated, else its rest samples.
template <class Samples> void UploadChannel(C3VertexBuffer* buffer, const SampleChannel<Samples>& channel) {
    const C3VertexSampleDataBase* const samples =
        channel.mbAnimated ? channel.mAccumulator.get() : channel.mRest.get();
    if (samples)
        Upload(buffer, *samples);
}

} // namespace

bool RenderObject_Mesh::ApplyVertexAnimation(PlaybackController* controller,
                                             AnimationValueInterfaceBase* value) {
    if (!value)
        return false;
    PrepareToDraw();
    const int32_t kind = value->GetKind();
    bool taken = false;
    ForEachMeshInstance([&](MeshInstance& instance) {
        D3DMesh* const mesh = MeshOf(instance);
        if (!mesh)
            return;
        const int32_t count = instance.mVertexAnimationInstances.GetSize() < mesh->mVertexAnimations.GetSize()
                                  ? instance.mVertexAnimationInstances.GetSize()
                                  : mesh->mVertexAnimations.GetSize();
        for (int32_t i = 0; i < count; ++i) {
            if (mesh->mVertexAnimations[i].mName != value->mName)
                continue;
            VertexAnimationInstance& animation = instance.mVertexAnimationInstances[i];
            if (kind == kPositionSamplesKind)
                BindToMixer(animation.mpPositionMixer, ::GetMetaClassDescription<C3PositionSamples>(),
                            controller, value);
            else if (kind == kNormalSamplesKind)
                BindToMixer(animation.mpNormalMixer, ::GetMetaClassDescription<C3NormalSamples>(), controller,
                            value);
            taken = true;
            return; // the next instance
        }
    });
    return taken;
}

void RenderObject_Mesh::UpdateVertexAnimation(MeshInstance& instance) {
    instance.mbPositionsAnimated = false;
    instance.mbNormalsAnimated = false;
    if (instance.mVertexAnimationInstances.IsEmpty())
        return;
    D3DMesh* const mesh = MeshOf(instance);
    if (!mesh)
        return;
    const int mark = FastTempBuffer::GetMark();
    const int smallMark = FastTempBuffer::GetSmallMark();
    {
        SampleChannel<C3PositionSamples> positions{mesh->GetAnimatedPositionSamples(), {}};
        SampleChannel<C3NormalSamples> normals{mesh->GetAnimatedNormalSamples(), {}};
        const int32_t count = instance.mVertexAnimationInstances.GetSize() < mesh->mVertexAnimations.GetSize()
                                  ? instance.mVertexAnimationInstances.GetSize()
                                  : mesh->mVertexAnimations.GetSize();
        for (int32_t i = 0; i < count; ++i) {
            VertexAnimationInstance& animation = instance.mVertexAnimationInstances[i];
            const D3DMesh::VertexAnimation& run = mesh->mVertexAnimations[i];
            bool fits = true;
            if (animation.mpPositionMixer)
                fits = BlendAnimation(positions, *animation.mpPositionMixer, run);
            if (fits && animation.mpNormalMixer)
                fits = BlendAnimation(normals, *animation.mpNormalMixer, run);
            if (!fits && !animation.mbMisfitReported) {
                animation.mbMisfitReported = true;
                ConsoleLine(eConsoleError, "Render")
                    << "vertex animation " << i << " of mesh " << mesh->mName.c_str() << " on "
                    << GetAgentName().c_str() << " (vertices " << run.mStartIndex << " to "
                    << int64_t(run.mStartIndex) + run.mNumVertices << " of "
                    << (positions.mRest ? positions.mRest->GetNumSamples() : 0)
                    << " animated ones) does not fit: not drawn";
            }
        }
        // The draw binds both animated buffers as soon as one kind is animated: the other one then gets
        // the rest samples, so that it never shows an earlier frame's (or no) samples.
        const bool drawnAnimated = (positions.mbAnimated && instance.mpAnimatedPositions) ||
                                   (normals.mbAnimated && instance.mpAnimatedNormals);
        if (drawnAnimated) {
            UploadChannel(instance.mpAnimatedPositions, positions);
            UploadChannel(instance.mpAnimatedNormals, normals);
            instance.mbPositionsAnimated = positions.mbAnimated && instance.mpAnimatedPositions;
            instance.mbNormalsAnimated = normals.mbAnimated && instance.mpAnimatedNormals;
        }
    }
    FastTempBuffer::ReleaseSmall(smallMark);
    FastTempBuffer::Release(mark);
}
