// The whole text of a file of a directory, read the way the engine opens files.
#pragma once
#include <cstddef>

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

} // namespace cvtest
