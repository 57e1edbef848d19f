// The compressed tracks of cvpack's anm command: keys collected from the text and stored as generic
// compressed keys or as a compressed key stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "anim/values/StoredFormValue.h"

enum class CompressedTrackForm {
    eKeys,   // "compressed": CompressedKeys<T> of float, vector3, quaternion, color or transform
    eStream, // "stream": the packed stream of a vector3, quaternion or transform
};

class CompressedTrackText : public StoredFormValue {
public:
    using StoredFormValue::StoredFormValue;
    // A key: its time, the type's numbers (a transform's rotation x, y, z, w, then its translation) and its
    // TangentMode.
    void AddKey(float time, const float* numbers, int32_t mode);
    size_t GetKeyCount() const { return mTimes.size(); }
    size_t GetNumbersPerKey() const { return mNumbersPerKey; }

protected:
    std::vector<float> mTimes;
    std::vector<float> mNumbers;
    std::vector<int32_t> mModes;
    size_t mNumbersPerKey = 0;
};

// The track of the form for a type name, with the numbers one of its keys takes; null for a type the
// form does not store.
CompressedTrackText* NewCompressedTrackText(CompressedTrackForm form, const std::string& type);
// The TangentMode a key's last word names ("stepped", "knot", "smooth", "flat"); 0 for another word.
int32_t CompressedKeyModeFromWord(const std::string& word);
