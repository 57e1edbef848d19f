// The foundation's door to type descriptions: a per-type slot that the object layer fills.
#pragma once

class MetaClassDescription;
class String;

// Foundation code (callbacks, containers) names the description of a type T without knowing
// the type registry, which lives in a layer above. The registry installs a getter per type when it
// builds that type's description; until then the answer is null.
template <class T> struct MetaTypeSeam {
    static inline MetaClassDescription* (*spGetDescription)() = nullptr;
    static MetaClassDescription* Get() { return spGetDescription ? spGetDescription() : nullptr; }
};
