// The whole text of a file of a directory, read the way the engine opens files, and its enumerations.
#pragma once
#include <cstddef>
#include <vector>

#include "filesys/FileInterface.h"
#include "filesys/FileSys_Directory.h"
#include "foundation/String.h"

namespace cvtest {

// "<cannot open>" when the directory does not open the file.
inline String ReadAll(FileSys_Directory& dir, const String& name) {
    FileInterface* f = dir.OpenFile(name, eFileRead);
    if (!f)
        return "<cannot open>";
    String text(static_cast<size_t>(f->GetSize()), '\0');
    f->Read(text.data(), f->GetSize());
    dir.CloseFile(f);
    return text;
}

// The names an enumeration of the directory gives, files or folders, in its order.
inline std::vector<String> FindAll(FileSys_Directory& dir, const String& pattern, bool folders) {
    std::vector<String> out;
    for (String n = folders ? dir.FindFirstDirectory(pattern) : dir.FindFirst(pattern); !n.empty();
         n = folders ? dir.FindNextDirectory(pattern) : dir.FindNext(pattern))
        out.push_back(n);
    return out;
}

} // namespace cvtest
