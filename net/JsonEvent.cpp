// Equality of JSON parse events.
#include "net/JsonEvent.h"

// Compares the kinds first, then only the field that kind uses, so leftovers in other fields don't
// count; a NaN never equals itself.
bool JsonEvent::operator==(const JsonEvent& other) const {
    if (mKind != other.mKind)
        return false;
    switch (mKind) {
    case eBoolean:
        return mbBoolean == other.mbBoolean;
    case eInteger:
        return mInteger == other.mInteger;
    case eDouble:
        return mDouble == other.mDouble;
    case eString:
    case eObjectKey:
        return mText == other.mText;
    default:
        return true;
    }
}
