// Small edits of the plain id arrays that dialog elements and the resource keep (DArray has only appends),
// and the default names of new elements.
#pragma once
#include <string>

#include "foundation/DArray.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"

namespace dialog_ids {

template <class T> bool Contains(const DArray<T>& list, const T& value) {
    for (const T& v : list)
        if (v == value)
            return true;
    return false;
}

// The first place of the value, -1 when absent.
template <class T> int IndexOf(const DArray<T>& list, const T& value) {
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i] == value)
            return i;
    return -1;
}

// Removes the element at the index (ignored when out of range), keeping the order of the others.
template <class T> void RemoveAt(DArray<T>& list, int index) {
    if (index < 0 || index >= list.GetSize())
        return;
    DArray<T> kept;
    kept.Reserve(list.GetSize());
    for (int i = 0; i < list.GetSize(); ++i)
        if (i != index)
            kept.PushBack(list[i]);
    list = kept;
}

// Removes every occurrence of the value, keeping the order of the others, in one pass: a damaged file
// can list one id many times.
template <class T> void RemoveAll(DArray<T>& list, const T& value) {
    if (!Contains(list, value))
        return;
    DArray<T> kept;
    kept.Reserve(list.GetSize());
    for (const T& v : list)
        if (!(v == value))
            kept.PushBack(v);
    list = kept;
}

// Takes the last element off; false when empty.
template <class T> bool PopBack(DArray<T>& list, T& out) {
    if (list.GetSize() == 0)
        return false;
    out = list[list.GetSize() - 1];
    list.PopBack();
    return true;
}

// Swaps the element at the index with its neighbour before it (up) or after it; false, changing nothing,
// when either place does not exist.
template <class T> bool MoveOne(DArray<T>& list, int index, bool up) {
    const int other = up ? index - 1 : index + 1;
    if (index < 0 || index >= list.GetSize() || other < 0 || other >= list.GetSize())
        return false;
    const T held = list[index];
    list[index] = list[other];
    list[other] = held;
    return true;
}

// Whether an element of the list (resolved through the map) has the name, letter case aside.
template <class T>
bool ListHasName(const Map<int, Ptr<T>>& map, const DArray<int>& list, const String& name) {
    for (const int id : list) {
        const auto it = map.find(id);
        if (it != map.end() && it->second && it->second->mName.EqualsIgnoreCase(name.View()))
            return true;
    }
    return false;
}

// The prefix followed by the smallest number from 1 that no element of the list (resolved through the
// map) has as its name, letter case aside.
template <class T>
String FirstFreeName(const Map<int, Ptr<T>>& map, const DArray<int>& list, const char* prefix) {
    for (int n = 1;; ++n) {
        const String candidate(std::string(prefix) + std::to_string(n));
        if (!ListHasName(map, list, candidate))
            return candidate;
    }
}

// The name of a pasted copy: the source's name, or, with postfix and while `taken` finds it, the name
// followed directly by 1, 2, ...
template <class Taken> String PasteName(const String& name, bool postfix, Taken taken) {
    String candidate = name;
    for (int k = 1; postfix && taken(candidate); ++k)
        candidate = String(std::string(name.c_str()) + std::to_string(k));
    return candidate;
}

} // namespace dialog_ids
