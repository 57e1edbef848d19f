// Compressed tracks written by cvpack's anm command through our writers of the compressed forms.
#include "tools/CompressedTrackText.h"

#include <memory>

#include "anim/compressed/CompressedStreamKeys.h"
#include "anim/compressed/PackedKeyEncoder.h"
#include "anim/values/AnimatedValueFamily.h"
#include "anim/values/CompressedKeysImpl.h"
#include "foundation/Color.h"
#include "foundation/Transform.h"
#include "object/MetaStream.h"

namespace {

// Rounds up to a multiple of four: 5 becomes 8, while 8 stays 8 and 0 stays 0.
uint32_t RoundUp4(uint64_t n) {
    return uint32_t((n + 3) / 4 * 4);
}

// Builds one key's value from its run of plain numbers. Each specialisation reads a fixed count,
// which must match the count NewCompressedTrackText gives for the type.
template <class T> T ValueFrom(const float* v);
template <> float ValueFrom<float>(const float* v) {
    return v[0];
}
template <> Vector3 ValueFrom<Vector3>(const float* v) {
    return Vector3(v[0], v[1], v[2]);
}
template <> Quaternion ValueFrom<Quaternion>(const float* v) {
    return Quaternion(v[0], v[1], v[2], v[3]);
}
template <> Color ValueFrom<Color>(const float* v) {
    return Color(v[0], v[1], v[2], v[3]);
}
// Seven numbers, the rotation's four first and then the translation's three.
template <> Transform ValueFrom<Transform>(const float* v) {
    return Transform(Quaternion(v[0], v[1], v[2], v[3]), Vector3(v[4], v[5], v[6]));
}

template <class T> class KeysTrack final : public CompressedTrackText {
public:
    explicit KeysTrack(size_t numbers) : CompressedTrackText(::GetMetaClassDescription<CompressedKeys<T>>()) {
        mNumbersPerKey = numbers;
    }
    uint32_t GetStoredBufferBytes() const override {
        // Values, times and modes are each padded on their own. Five float keys with values in the
        // buffer take 20 bytes of values and 20 of times, plus the rounded mode bytes; a track
        // without keys takes none.
        const uint64_t n = mTimes.size();
        const uint32_t values = compressed_keys::kValuesInBuffer<T> ? RoundUp4(n * sizeof(T)) : 0;
        return n == 0 ? 0 : values + RoundUp4(4 * n) + RoundUp4(compressed_keys::ModeBytes(uint32_t(n)));
    }
    bool WriteForm(MetaStream& stream) const override {
        // The count is passed on as 16 bits, so 65,536 keys would otherwise be written as 0.
        if (mTimes.size() > UINT16_MAX)
            return false;
        std::vector<T> values;
        // The numbers lie end to end, so key 2 of a vector3 track starts at number 6.
        for (size_t k = 0; k < mTimes.size(); ++k)
            values.push_back(ValueFrom<T>(mNumbers.data() + k * mNumbersPerKey));
        return WriteCompressedKeysForm<T>(stream, values.data(), mTimes.data(), mModes.data(),
                                          uint16_t(mTimes.size()));
    }
};

// The most keys a stream header counts.
constexpr size_t kMaxStreamKeys = 0x3FFF;

template <int N> class StreamTrack final : public CompressedTrackText {
public:
    StreamTrack(MetaClassDescription* type, const PackedKeyLayout& layout)
        : CompressedTrackText(type), mLayout(layout) {
        mNumbersPerKey = N;
    }
    // Encodes the keys just to measure them. Rounding is done per part: 6 bytes of values and 5 of
    // times give 8 + 8 = 16, not 12.
    uint32_t GetStoredBufferBytes() const override {
        const std::vector<uint8_t> values = Values();
        const std::vector<uint8_t> times = EncodeCompressedKeyTimes(mTimes);
        return RoundUp4(values.size()) + RoundUp4(times.size());
    }
    bool WriteForm(MetaStream& stream) const override {
        if (mTimes.size() > kMaxStreamKeys)
            return false;
        const std::vector<uint8_t> form = CompressedStreamForm(Values(), EncodeCompressedKeyTimes(mTimes));
        return stream.WriteData(form.data(), form.size()) == form.size();
    }

private:
    // Encoded afresh from the stored keys on every call, so a size asked for before another AddKey
    // no longer holds afterwards.
    std::vector<uint8_t> Values() const {
        return EncodePackedKeys<N>(mLayout, mNumbers.data(), mModes.data(), uint32_t(mTimes.size()));
    }
    PackedKeyLayout mLayout;
};

} // namespace

// The three lists grow together and share the key's index. The caller must supply mNumbersPerKey
// numbers, as that many are copied unchecked.
void CompressedTrackText::AddKey(float time, const float* numbers, int32_t mode) {
    mTimes.push_back(time);
    mNumbers.insert(mNumbers.end(), numbers, numbers + mNumbersPerKey);
    mModes.push_back(mode);
}

// The caller owns the returned track. Null means the form does not support the type: "float" and
// "color", for instance, exist only as eKeys.
CompressedTrackText* NewCompressedTrackText(CompressedTrackForm form, const std::string& type) {
    if (form == CompressedTrackForm::eKeys) {
        if (type == "float")
            return new KeysTrack<float>(1);
        if (type == "vector3")
            return new KeysTrack<Vector3>(3);
        if (type == "quaternion")
            return new KeysTrack<Quaternion>(4);
        if (type == "color")
            return new KeysTrack<Color>(4);
        if (type == "transform")
            return new KeysTrack<Transform>(7);
        return nullptr;
    }
    if (type == "vector3")
        return new StreamTrack<3>(::GetMetaClassDescription<CompressedVector3Keys2>(), kVector3KeysLayout);
    if (type == "quaternion")
        return new StreamTrack<4>(::GetMetaClassDescription<CompressedQuaternionKeys2>(),
                                  kQuaternionKeysLayout);
    if (type == "transform")
        return new StreamTrack<7>(::GetMetaClassDescription<CompressedTransformKeys>(), kTransformKeysLayout);
    return nullptr;
}

// Any other word gives 0, so callers can tell an unknown word by that value.
int32_t CompressedKeyModeFromWord(const std::string& word) {
    if (word == "stepped")
        return eTangentStepped;
    if (word == "knot")
        return eTangentKnot;
    if (word == "smooth")
        return eTangentSmooth;
    if (word == "flat")
        return eTangentFlat;
    return 0;
}
