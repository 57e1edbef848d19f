// Sample container instances of the start-up table, reached through their descriptions only: how to
// fill one and how many elements one holds. The damaged-stream test and the container fuzz target read
// the streams these samples write.
#pragma once
#include <cstdint>
#include <span>

#include "anim/AnimOrChore.h"
#include "chore/Chore.h"
#include "foundation/Color.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"

namespace cvtest {

// Type-erased rows that let a test build and measure a container it knows only through its
// description. Make binds one container type and one fill function into a row of plain function
// pointers, and ContainerSamples hands out the table of those rows. A caller takes the description
// from mpType, gets an object of that type, passes it to mpFill and can then ask mpCount for its
// size. The casts behind the void pointers are unchecked, so an object must only go to the
// functions of its own row.
struct ContainerSample {
    const char* mpName;
    MetaClassDescription* (*mpType)();
    void (*mpFill)(void* object);
    int (*mpCount)(const void* object);
};

namespace container_samples {

// Picks the size call at compile time: GetSize() where the container has one, otherwise size()
// narrowed to int. Only outer elements count, so the nested arrays of FillNested give 2, not 3.
template <class C> int Count(const void* object) {
    const C& c = *static_cast<const C*>(object);
    if constexpr (requires { c.GetSize(); })
        return c.GetSize();
    else
        return int(c.size());
}
// Fill is a template argument, so each pairing becomes its own stateless function whose address
// fits a plain pointer.
template <class C, void (*Fill)(C&)> void FillErased(void* object) {
    Fill(*static_cast<C*>(object));
}
template <class C, void (*Fill)(C&)> constexpr ContainerSample Make(const char* name) {
    return {name, &GetMetaClassDescription<C>, &FillErased<C, Fill>, &Count<C>};
}

// The second map takes "b" before "a", so insertion order differs from alphabetical order. Its
// reference is taken after the last push, so the array doesn't grow while it is in use.
inline void FillMaps(DCArray<Map<String, String>>& a) {
    a.PushBackDefault()[String("Light Groups")] = String("default");
    Map<String, String>& second = a.PushBackDefault();
    second[String("b")] = String("two");
    second[String("a")] = String("one");
}
inline void FillNested(DCArray<DCArray<String>>& a) {
    a.PushBackDefault().PushBack(String("first"));
    a.PushBackDefault();
    a[1].PushBack(String("second"));
    a[1].PushBack(String(""));
}
inline void FillColors(DCArray<Color>& a) {
    a.PushBack(Color(1, 0.5f, 0.25f, 1));
    a.PushBack(Color(0, 0, 0, 0));
}
inline void FillChores(DCArray<Handle<Chore>>& a) {
    a.PushBack(Handle<Chore>(String("intro.chore")));
    a.PushBack(Handle<Chore>());
}
inline void FillStrings(List<String>& l) {
    l.push_back(String("one"));
    l.push_back(String("two"));
    l.push_back(String("three"));
}
inline void FillListOfMaps(List<Map<String, String>>& l) {
    l.emplace_back()[String("k")] = String("v");
    l.emplace_back();
}
// Both uses of "x" reach the same entry, and the bare lookup of "y" adds an empty array, so the
// map holds two entries.
inline void FillMapOfArrays(Map<String, DCArray<String>>& m) {
    m[String("x")].PushBack(String("one"));
    m[String("x")].PushBack(String("two"));
    m[String("y")];
}
inline void FillSwitches(Map<Symbol, bool>& m) {
    m[Symbol("on")] = true;
    m[Symbol("off")] = false;
}
inline void FillPoints(Map<String, Vector3>& m) {
    m[String("start")] = Vector3(1, 2, 3);
    m[String("end")] = Vector3(-1, 0, 0.5f);
}
inline void FillSymbols(Set<Symbol>& s) {
    s.insert(Symbol("default"));
    s.insert(Symbol("hero"));
}
inline void FillNames(Set<String>& s) {
    s.insert(String("b"));
    s.insert(String("A"));
}
inline void FillOffsets(DArray<uint32_t>& a) {
    for (uint32_t v : {7u, 0u, 0xFFFFFFFFu})
        a.PushBack(v);
}

} // namespace container_samples

inline std::span<const ContainerSample> ContainerSamples() {
    using namespace container_samples;
    // Static storage keeps the returned span valid after the call.
    static constexpr ContainerSample kSamples[] = {
        Make<DCArray<Map<String, String>>, FillMaps>("DCArray<Map<String,String>>"),
        Make<DCArray<DCArray<String>>, FillNested>("DCArray<DCArray<String>>"),
        Make<DCArray<Color>, FillColors>("DCArray<Color>"),
        Make<DCArray<Handle<Chore>>, FillChores>("DCArray<Handle<Chore>>"),
        Make<List<String>, FillStrings>("List<String>"),
        Make<List<Map<String, String>>, FillListOfMaps>("List<Map<String,String>>"),
        Make<Map<String, DCArray<String>>, FillMapOfArrays>("Map<String,DCArray<String>>"),
        Make<Map<Symbol, bool>, FillSwitches>("Map<Symbol,bool>"),
        Make<Map<String, Vector3>, FillPoints>("Map<String,Vector3>"),
        Make<Set<Symbol>, FillSymbols>("Set<Symbol>"),
        Make<Set<String>, FillNames>("Set<String>"),
        Make<DArray<uint32_t>, FillOffsets>("DArray<unsigned int>"),
    };
    return kSamples;
}

} // namespace cvtest
