// Vertex and index buffers, vertex declarations and shaders of the OpenGL device.
#include <cstring>

#include "platform/graphics/gl/GlDevice.h"
#include "platform/graphics/gl/GlObjects.h"
#include "platform/graphics/recording/RecordingRules.h"

namespace platform::gl {
namespace {

// The last reference deletes the object (destroy: its destructor is private), then lets its device go:
// the device may go with it, so the object is gone first and nothing of it is read after.
template <class Destroy> uint32_t ReleaseHoldingDevice(uint32_t& refs, GlDevice& device, Destroy destroy) {
    // The count lives in the object that destroy() deletes, so it is copied to a local first and
    // the return value comes from there.
    const uint32_t count = refs > 0 ? --refs : 0;
    if (count == 0) {
        destroy();
        // Gives back the hold that each constructor here takes with HoldInternal, so every object
        // accounts for exactly one hold on its device.
        device.ReleaseInternal();
    }
    return count;
}

} // namespace

// ---- buffers ----

GlBuffer::GlBuffer(GlDevice& device, uint32_t length, uint32_t usage)
    : mDevice(device), mUsage(usage), mMemory(length, 0) {}

GlBuffer::~GlBuffer() {
    // GL names belong to a context, so the device's own has to be current before the delete; with
    // no GL buffer the context is left alone.
    if (mBuffer) {
        mDevice.MakeCurrent();
        glDeleteBuffers(1, &mBuffer);
    }
}

bool GlBuffer::CreateStorage() {
    mDevice.MakeCurrent();
    // Clears an error left by earlier calls, so that the check at the end speaks for this buffer's
    // creation and allocation, such as running out of memory.
    glGetError();
    glCreateBuffers(1, &mBuffer);
    glNamedBufferData(mBuffer, GLsizeiptr(mMemory.size()), mMemory.data(),
                      (mUsage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    return glGetError() == GL_NO_ERROR;
}

// The caller gets the CPU copy, from its first byte, and GL sees nothing of the changes until
// Unlock. Only one lock may be open at a time, and its flags are kept because Unlock decides by
// them.
GraphicsResult GlBuffer::Lock(void** data, uint32_t flags) {
    if (!data || mbLocked)
        return D3DERR_INVALIDCALL;
    mbLocked = true;
    mLockFlags = flags;
    // Counted here and again in Unlock, so anything remembered about the contents goes stale at
    // both ends of a lock: results taken at count 0 no longer match at 1 (locked) or 2 (unlocked).
    ++mWrites;
    *data = mMemory.data();
    return D3D_OK;
}

GraphicsResult GlBuffer::Unlock() {
    if (!mbLocked)
        return D3DERR_INVALIDCALL;
    mbLocked = false;
    ++mWrites;
    // A read-only lock leaves GL's copy as it was, so the upload is skipped; the raised write
    // count then costs no more than a fresh index scan.
    if (mLockFlags & D3DLOCK_READONLY)
        return D3D_OK;
    mDevice.MakeCurrent();
    // Fresh contents: new storage, so GL need not wait for draws still reading the old.
    if (mLockFlags & D3DLOCK_DISCARD)
        glNamedBufferData(mBuffer, GLsizeiptr(mMemory.size()), mMemory.data(), GL_DYNAMIC_DRAW);
    else
        glNamedBufferSubData(mBuffer, 0, GLsizeiptr(mMemory.size()), mMemory.data());
    return D3D_OK;
}

GlVertexBuffer::GlVertexBuffer(GlDevice& device, uint32_t length, uint32_t usage)
    : mDevice(device), mBody(device, length, usage) {
    // Keeps the device alive as long as this buffer, whose body still needs the device's context
    // when it deletes the GL buffer.
    mDevice.HoldInternal();
}

GlVertexBuffer::~GlVertexBuffer() {
    // This runs before mBody is destroyed, so the device hears of it while the GL buffer still
    // exists.
    mDevice.Unbind(this);
}

uint32_t GlVertexBuffer::AddRef() {
    return ++mRefs;
}

uint32_t GlVertexBuffer::Release() {
    return ReleaseHoldingDevice(mRefs, mDevice, [this] { delete this; });
}

GlIndexBuffer::GlIndexBuffer(GlDevice& device, uint32_t length, uint32_t usage, uint32_t format)
    : mDevice(device), mBody(device, length, usage), mIndexBytes(format == D3DFMT_INDEX32 ? 4 : 2) {
    mDevice.HoldInternal();
}

// Answers from the CPU copy, never from GL. While unlocked, mSpans serves repeated draws from the
// same contents, and it is valid only for the write count stored in mSpansWrites.
bool GlIndexBuffer::IndicesInRange(uint32_t startIndex, uint64_t count, uint32_t minIndex,
                                   uint32_t vertexCount) {
    const std::vector<uint8_t>& memory = mBody.GetMemory();
    // An open lock may change the indices between two draws: they are read every time.
    if (mBody.IsLocked())
        return platform::IndicesInRange(memory.data(), memory.size(), mIndexBytes, startIndex, count,
                                        minIndex, vertexCount);
    // The contents were locked since the spans were taken, so they are dropped and the new count
    // noted before the next question fills them again.
    if (mSpansWrites != mBody.GetWrites()) {
        mSpans.Forget();
        mSpansWrites = mBody.GetWrites();
    }
    return mSpans.IndicesInRange(memory.data(), memory.size(), mIndexBytes, startIndex, count, minIndex,
                                 vertexCount);
}

GlIndexBuffer::~GlIndexBuffer() {
    mDevice.Unbind(this);
}

uint32_t GlIndexBuffer::AddRef() {
    return ++mRefs;
}

uint32_t GlIndexBuffer::Release() {
    return ReleaseHoldingDevice(mRefs, mDevice, [this] { delete this; });
}

// ---- declarations ----

GlVertexDeclaration::GlVertexDeclaration(GlDevice& device, std::vector<GraphicsVertexElement> elements)
    : mDevice(device), mElements(std::move(elements)),
      mStreamVertexBytes(platform::GetStreamVertexBytes(mElements)) {
    mDevice.HoldInternal();
}

GlVertexDeclaration::~GlVertexDeclaration() {
    mDevice.Unbind(this);
}

uint32_t GlVertexDeclaration::AddRef() {
    return ++mRefs;
}

uint32_t GlVertexDeclaration::Release() {
    return ReleaseHoldingDevice(mRefs, mDevice, [this] { delete this; });
}

GraphicsResult GlVertexDeclaration::GetDeclaration(GraphicsVertexElement* elements, uint32_t* count) {
    if (!count)
        return D3DERR_INVALIDCALL;
    // One more than the stored elements, for the end marker that mElements does not hold: three
    // elements need room for four.
    const uint32_t needed = uint32_t(mElements.size()) + 1;
    // Without an array the call only reports the size, so a caller can ask first, allocate, and
    // call again with that count.
    if (!elements) {
        *count = needed;
        return D3D_OK;
    }
    // Too small an array is refused before anything is written, and *count keeps the caller's
    // value.
    if (*count < needed)
        return D3DERR_INVALIDCALL;
    std::memcpy(elements, mElements.data(), mElements.size() * sizeof(GraphicsVertexElement));
    elements[mElements.size()] = GraphicsVertexElement{kDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
    *count = needed;
    return D3D_OK;
}

// ---- shaders ----

template <class Interface>
GlShader<Interface>::GlShader(GlDevice& device, TranslatedShader translated)
    : mDevice(device), mTranslated(std::move(translated)) {
    mDevice.HoldInternal();
}

template <class Interface> GlShader<Interface>::~GlShader() {
    mDevice.Unbind(this);
}

template <class Interface> uint32_t GlShader<Interface>::AddRef() {
    return ++mRefs;
}

template <class Interface> uint32_t GlShader<Interface>::Release() {
    return ReleaseHoldingDevice(mRefs, mDevice, [this] { delete this; });
}

// The member definitions are in this source file alone, so both shader kinds are instantiated here
// for other files to link against.
template class GlShader<GraphicsVertexShader>;
template class GlShader<GraphicsPixelShader>;

} // namespace platform::gl
