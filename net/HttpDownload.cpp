// HttpDownloadToFile: a response stored in a file of the file system, resumed from a partial file, with
// the MD5 of every stored byte. Every file operation runs under the file system's main lock.
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/FileSys_Directory.h"
#include "foundation/Md5.h"
#include "net/HttpLayer.h"
#include "net/HttpRequest.h"
#include "net/HttpTransferRun.h"

#include <algorithm>

namespace {

// A transfer below 1 byte a second for 60 seconds is given up; there is no overall limit.
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr int32_t kResumeReadPiece = 512;
// The answer to a resume that starts at or past the end of the server's file.
constexpr long kHttpRangeNotSatisfiable = 416;
const char* const kErrorConnection = "ErrorConnection";
const char* const kErrorFile = "ErrorFile";

String DigestText(Md5Context& md5) {
    uint8_t digest[kMd5DigestBytes];
    Md5Final(digest, &md5);
    return BytesToHexString(digest, sizeof(digest));
}

class HttpDownloadContext {
public:
    HttpDownloadContext(const HttpTransferRun& run, FileSys_Directory* directory, const String& fileName)
        : mRun(run), mpDirectory(directory), mFileName(fileName), mpFileSys(FileSysBase::Get()) {
        Md5Init(&mMd5);
    }
    ~HttpDownloadContext() { Close(); }
    HttpDownloadContext(const HttpDownloadContext&) = delete;
    HttpDownloadContext& operator=(const HttpDownloadContext&) = delete;

    // Opens the existing file for appending and hashes what it holds; answers its size and keeps it
    // open at its end. A file that is empty or cannot be read back whole is closed again with the
    // digest restarted: 0.
    int64_t OpenForResume() {
        const FileSysBase::MainLockScope lock(mpFileSys);
        mpStream = mpDirectory->OpenFile(mFileName, eFileAppend);
        if (!mpStream)
            return 0;
        const int32_t size = mpStream->GetSize();
        int64_t read = 0;
        if (size > 0 && mpStream->Seek(0, eSeekBegin) == 0) {
            char piece[kResumeReadPiece];
            for (;;) {
                const int32_t got = mpStream->Read(piece, std::min(kResumeReadPiece, size));
                if (got <= 0)
                    break;
                Md5Update(&mMd5, piece, size_t(got));
                read += got;
            }
        }
        if (size <= 0 || read != size || mpStream->Seek(0, eSeekEnd) != size) {
            Discard();
            return 0;
        }
        mByteTotal = size;
        return size;
    }

    // Forgets what the file held: the next write starts it anew.
    void Discard() {
        Close();
        Md5Init(&mMd5);
        mByteTotal = 0;
    }

    // Closes the file and answers the digest of every byte it holds.
    String Finish() {
        Close();
        return DigestText(mMd5);
    }

    int64_t GetByteTotal() const { return mByteTotal; }

    static size_t Write(void* self, const char* bytes, size_t count) {
        return static_cast<HttpDownloadContext*>(self)->WritePiece(bytes, count);
    }

private:
    size_t WritePiece(const char* bytes, size_t count) {
        // The body of an answer that is no success (an error page) is not the file: it is taken and
        // dropped, so that it neither replaces nor lengthens what the file holds.
        if (mRun.ResponseStatus() / 100 != kHttpSuccessClass)
            return count;
        const FileSysBase::MainLockScope lock(mpFileSys);
        if (!mpStream && !mbOpenFailed) {
            mpStream = mpDirectory->OpenFile(mFileName, eFileWrite);
            mbOpenFailed = mpStream == nullptr;
        }
        if (!mpStream)
            return 0;
        const int32_t written = mpStream->Write(bytes, int32_t(count));
        if (written <= 0)
            return 0;
        mByteTotal += written;
        Md5Update(&mMd5, bytes, size_t(written));
        return size_t(written);
    }

    void Close() {
        if (!mpStream)
            return;
        const FileSysBase::MainLockScope lock(mpFileSys);
        mpDirectory->CloseFile(mpStream);
        mpStream = nullptr;
    }

    const HttpTransferRun& mRun;
    FileSys_Directory* mpDirectory;
    String mFileName;
    FileSysBase* mpFileSys;
    Md5Context mMd5;
    FileInterface* mpStream = nullptr;
    int64_t mByteTotal = 0;
    bool mbOpenFailed = false;
};

// An expected size of 0: the file is made anew and empty, without any transfer.
bool MakeEmptyFile(FileSys_Directory* directory, const String& fileName, String& hash) {
    const FileSysBase::MainLockScope lock(FileSysBase::Get());
    if (directory->ExistFile(fileName))
        directory->DeleteFile(fileName);
    FileInterface* const file = directory->OpenFile(fileName, eFileWrite);
    if (!file || !directory->CloseFile(file))
        return false;
    hash = Md5HexDigest("", 0);
    return true;
}

bool FileExists(FileSys_Directory* directory, const String& fileName) {
    const FileSysBase::MainLockScope lock(FileSysBase::Get());
    return directory->ExistFile(fileName);
}

} // namespace

bool HttpDownloadToFile(HttpRequest& request, const String& url, FileSys_Directory* directory,
                        const String& fileName, const List<String>* headerLines,
                        HttpProgressFunction progress, void* progressContext) {
    HttpTransferRun run(request, url, headerLines);
    if (!directory) {
        HttpSetLastError(String(kErrorFile));
        return false;
    }
    if (run.HasExpectedSize() && run.GetExpectedSize() == 0) {
        String hash;
        if (!MakeEmptyFile(directory, fileName, hash)) {
            HttpSetLastError(String(kErrorFile));
            return false;
        }
        run.SetResultHash(hash);
        return true;
    }
    if (run.HasExpectedSize() && run.GetExpectedSize() < 0)
        return false;
    HttpDownloadContext context(run, directory, fileName);
    int64_t resumeFrom = 0;
    if (run.HasExpectedSize() && FileExists(directory, fileName)) {
        const int64_t have = context.OpenForResume();
        if (have == run.GetExpectedSize()) {
            run.SetResultHash(context.Finish());
            return true;
        }
        if (have > run.GetExpectedSize())
            context.Discard();
        else
            resumeFrom = have;
    }
    run.mSpec.mConnectTimeoutSeconds = kHttpConnectTimeoutSeconds;
    run.mSpec.mLowSpeedBytesPerSecond = kLowSpeedBytesPerSecond;
    run.mSpec.mLowSpeedSeconds = kLowSpeedSeconds;
    run.mSpec.mWrite = &HttpDownloadContext::Write;
    run.mSpec.mpWriteContext = &context;
    run.mSpec.mResumeFrom = resumeFrom;
    platform::HttpTransferResult result = run.Perform(progress, progressContext);
    // The server cannot send the rest, only the whole file (a range error), or has no rest to send: the
    // partial file is as long as its whole one (the expected size was larger than the file) and the
    // answer is 416. Either way the file is fetched anew, or the partial file would make every later
    // resume fail the same way.
    const bool rangeRefused =
        result.mCode == platform::kHttpTransferRangeError ||
        (result.mCode == platform::kHttpTransferOk && result.mResponseCode == kHttpRangeNotSatisfiable);
    if (rangeRefused && resumeFrom > 0) {
        context.Discard();
        run.mSpec.mResumeFrom = 0;
        result = run.Perform(progress, progressContext);
    }
    if (result.mCode == platform::kHttpTransferOk) {
        if (result.mResponseCode / 100 == kHttpSuccessClass && context.GetByteTotal() > 0) {
            run.SetResultHash(context.Finish());
            return true;
        }
        HttpSetLastError(String(kErrorConnection));
        return false;
    }
    if (result.mCode == platform::kHttpTransferWriteError)
        HttpSetLastError(String(kErrorFile));
    return false;
}
