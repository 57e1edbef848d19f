// The length-prefixed block of a compressed key stream.
#include "anim/compressed/CompressedStreamBlock.h"

#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/ByteOrder.h"
#include "object/MetaStream.h"

bool SerializeCompressedStreamBlock(AnimationSerializeContext& context, const uint8_t*& bytes, uint32_t& n) {
    bytes = nullptr;
    n = 0;
    MetaStream* const stream = context.mpStream;
    if (!stream)
        return false;
    if (stream->IsWrite()) {
        uint8_t none = 0;
        stream->Serialize(none);
        return !stream->HasError();
    }
    uint8_t shortLength = 0;
    if (stream->ReadData(&shortLength, 1) != 1)
        return (stream->SetError(), false);
    uint32_t length = shortLength;
    if (shortLength == kStreamBlockWideLength) {
        uint16_t wideLength = 0;
        if (stream->ReadData(&wideLength, sizeof wideLength) != sizeof wideLength)
            return (stream->SetError(), false);
        length = LoadLE16(reinterpret_cast<const uint8_t*>(&wideLength));
    }
    // Checked against what is left before anything is handed out.
    if (length > stream->GetRemaining())
        return (stream->SetError(), false);
    // An empty stream takes nothing of the value buffer, so it needs none.
    if (length == 0)
        return true;
    auto* const block = static_cast<uint8_t*>(context.AllocateFromBuffer(length));
    if (!block || stream->ReadData(block, length) != length)
        return (stream->SetError(), false);
    bytes = block;
    n = length;
    return true;
}
