// Loading and locating named resources through streams: the defaults of operations 25 and 44.
#include "filesys/FileSysBase.h"
#include "filesys/MemoryFiles.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

int DefaultMetaOperation_Load(void*, MetaClassDescription* desc, MetaMemberDescription*, void* userData) {
    auto* req = static_cast<MetaLoadRequest*>(userData);
    if (!req || !desc || !req->mpName)
        return 0;
    req->mpObject = nullptr;
    req->mbLoaded = false;
    req->mBytesConsumed = 0;

    MetaStream stream;
    FileInterface_MemBuffer buffer;
    bool opened;
    if (req->mpSource) {
        if (req->mSourceSize > 0x7FFFFFFFu)
            return 0;
        buffer.SetName(*req->mpName);
        buffer.SetBuffer(const_cast<void*>(req->mpSource), int32_t(req->mSourceSize), 0, false);
        opened = stream.OpenFromFile(&buffer, MetaStream::eMetaStream_Read);
    } else {
        opened = stream.Open(*req->mpName, MetaStream::eMetaStream_Read, 0);
    }
    // A stream that did not open without damage (no file by that name, no file system) loads nothing
    // and is no failure; a damaged header set the error flag.
    if (!opened)
        return stream.HasError() ? 0 : 1;
    const uint64_t before = stream.GetPosition();
    void* obj = desc->New();
    if (!obj) {
        stream.Close();
        return 0;
    }
    MetaOperationFn fn = desc->GetOperation(eMetaOp_Serialize);
    if (!fn)
        fn = DefaultMetaOperation_Serialize;
    fn(obj, desc, nullptr, &stream);
    const bool ok = !stream.HasError();
    req->mBytesConsumed = uint32_t(stream.GetPosition() - before);
    stream.Close();
    if (!ok) {
        desc->Delete(obj);
        return 0;
    }
    req->mpObject = obj;
    req->mbLoaded = true;
    return 1;
}

int DefaultMetaOperation_Locate(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* req = static_cast<MetaLoadRequest*>(userData);
    if (!req || !req->mpName)
        return 0;
    const String& name = *req->mpName;
    FileSysBase* fs = FileSysBase::Get();
    req->mbFound = name.find_first_of("*?") == String::npos && fs && fs->ExistFile(name);
    return 1;
}
