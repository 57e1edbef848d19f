// Fuzz helpers for readers of described objects: the input read into an object through its type's
// operation 20, and seeds written by the engine's own writer in each stream form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/support/FuzzTarget.h"
#include "object/MetaClassGetter.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"

// The stream forms a seed is written in: bit 0 compressed, bit 1 enciphered.
inline constexpr int kFuzzStreamForms = 4;

// Opens the stream for reading over a copy of the bytes, as the file `fileName` (its name is what some
// readers look at); false when the bytes do not open as a stream.
inline bool FuzzOpenRead(MetaStream& s, const uint8_t* data, size_t size, const char* fileName) {
    return s.OpenOwnedFile(
        std::make_unique<MetaStreamMemoryFile>(fileName, std::vector<uint8_t>(data, data + size)),
        MetaStream::eMetaStream_Read);
}

// Reads the object from the bytes as the file `fileName`; true when the stream opened and read without
// error.
template <class T> bool FuzzReadObject(const uint8_t* data, size_t size, const char* fileName, T& object) {
    MetaStream s;
    bool read = false;
    if (FuzzOpenRead(s, data, size, fileName))
        read = PerformMetaSerialize(s, &object, GetMetaClassDescription<T>());
    s.Close();
    return read;
}

// Appends the object written in stream form `form` as a seed; a writer that fails breaks the target.
template <class T>
void FuzzAppendSeed(T& object, int form, const char* fileName, std::vector<std::vector<uint8_t>>& out) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(fileName, &bytes), MetaStream::eMetaStream_Write,
                    0, (form & 1) != 0);
    s.SetWriteEnciphered((form & 2) != 0);
    PerformMetaSerialize(s, &object, GetMetaClassDescription<T>());
    if (!s.Close())
        FuzzFail("the writer cannot make a seed");
    out.push_back(std::move(bytes));
}

// What the engine's writer makes of an object it read reads back, and is written again byte for byte: a
// write that fails is no news (the writer said so), but one that answers it wrote must give a file.
template <class T> void FuzzCheckRewrite(T& object, const char* fileName) {
    const auto write = [fileName](T& from, std::vector<uint8_t>& bytes) {
        MetaStream s;
        s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(fileName, &bytes),
                        MetaStream::eMetaStream_Write);
        const bool written = PerformMetaSerialize(s, &from, GetMetaClassDescription<T>());
        return s.Close() && written;
    };
    std::vector<uint8_t> first;
    if (!write(object, first))
        return;
    T again;
    if (!FuzzReadObject(first.data(), first.size(), fileName, again))
        FuzzFail("what the writer made of a read object does not read back");
    std::vector<uint8_t> second;
    if (!write(again, second) || second != first)
        FuzzFail("what the writer made of a read object is not written again alike");
}
