// A file of an operating-system folder, opened by absolute path.
#pragma once
#include "filesys/FileInterface.h"

#include <string>

namespace platform {
class File;
}

class FileWin32 : public FileInterface {
public:
    FileWin32();
    ~FileWin32() override;

    // path: absolute, with '\' or '/'; each component is matched against the disk ignoring case.
    bool Open(const String& path, int mode, int kind) override;
    // Opens `osPath`, already resolved and checked by the folder that holds it; `path` is the name
    // the file keeps.
    // `report`: a failure writes console lines (an attempt that has a fallback passes false).
    bool OpenOsPath(const String& path, const std::string& osPath, int mode, int kind, bool report = true);
    bool Close() override;
    int32_t Seek(int32_t offset, int origin) override;
    int32_t GetPosition() override;
    int32_t GetSize() override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    bool IsMediaError() override;
    // Where the open file lies as the system opened it (platform::File::GetRealPath); empty when closed.
    std::string GetRealPath() const;

private:
    platform::File* mpHandle = nullptr; // null when closed
    int32_t mPosition = 0;
};
