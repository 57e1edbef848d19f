// StoredFormValue: how our writers put a value into an animation in a form no value writes itself (the
// compressed keys and streams are only ever read): it stands in the file for the type it names, writes
// its form and says what reading that form back takes of the animation's value buffer.
#pragma once
#include <cstdint>

#include "anim/values/AnimationValueInterfaceBase.h"

class StoredFormValue : public AnimationValueInterfaceBase {
public:
    explicit StoredFormValue(MetaClassDescription* storedType) : mpStoredType(storedType) {}

    // The bytes the reader of the stored type takes from the value buffer for this form.
    virtual uint32_t GetStoredBufferBytes() const = 0;
    // Writes the form; false when the stream fails.
    virtual bool WriteForm(MetaStream& stream) const = 0;

    // Writing only: a stand-in is never read.
    int Serialize(AnimationSerializeContext& context, int unused) override;
    // The stored type: the file names it for this value.
    MetaClassDescription* GetMetaClassDescription() const override { return mpStoredType; }
    MetaClassDescription* GetValueDescription() const override { return nullptr; }
    // A stand-in has no value of its own.
    void ComputeValue(void*, PlaybackController*, float, const float*) override {}

private:
    MetaClassDescription* mpStoredType;
};
