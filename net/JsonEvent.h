// JsonEvent: one event of a streaming JSON parse (a value, a key, the start or end of a container), and
// the interface of a consumer that is handed the events one by one.
#pragma once
#include "foundation/String.h"

#include <cstdint>

struct JsonEvent {
    enum Kind : int32_t {
        eNull = 0,
        eBoolean = 1,
        eInteger = 2,
        eDouble = 3,
        eString = 4,
        eStartObject = 5,
        eObjectKey = 6,
        eEndObject = 7,
        eStartArray = 8,
        eEndArray = 9,
        // Ends a path pattern.
        ePatternEnd = 10,
    };

    JsonEvent() = default;
    // A kind with its text (patterns are written as lists of these).
    JsonEvent(int32_t kind, const String& text = String()) : mKind(kind), mText(text) {}

    int32_t mKind = eNull;
    String mText; // string values and object keys
    bool mbBoolean = false;
    // The whole integer as written: readers check that it fits what they store.
    int64_t mInteger = 0;
    double mDouble = 0.0;

    // Equal kinds and, for values and keys, equal values or texts; the other kinds are equal by kind.
    bool operator==(const JsonEvent& other) const;
    bool operator!=(const JsonEvent& other) const { return !(*this == other); }

    // Whether the event is a value (kinds null to string).
    bool IsValue() const { return mKind >= eNull && mKind <= eString; }

    class Handler {
    public:
        virtual ~Handler() = default;
        // False stops the parse as failed.
        virtual bool HandleEvent(const JsonEvent& event) = 0;
    };
};
