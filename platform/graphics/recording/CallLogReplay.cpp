// Call-log replay: each record turned back into its call.
#include "platform/graphics/recording/CallLogReplay.h"

#include "platform/graphics/GraphicsDevice.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

// Plays a recorded log against live graphics objects and counts how the answers compare.
// ReplayCallLog feeds one Replayer the records in log order; Replay resolves the target number
// through mObjects and hands the record to the system, device or object switch. Those decode
// arguments through Args and Find, make the call, and end in Finish, which compares results and
// enters a new object under its recorded number so that later records can name it. Lock calls
// leave their pointers in mLocks for the matching unlock to fill. Each record raises exactly one
// of mReplayed and mSkipped. Order matters, because the maps carry state from record to record.
class Replayer {
public:
    Replayer(const std::function<GraphicsSystem*(uint32_t)>& createSystem, void* window)
        : mCreateSystem(createSystem), mpWindow(window) {}

    void Replay(const CallRecord& record);
    const ReplayReport& GetReport() const { return mReport; }

private:
    // A record's arguments; reading past the end marks the record short.
    class Args {
    public:
        // Keeps a reference to the record, so an Args must not outlive it. Replay builds a new one
        // for each record, which also starts mbShort at false.
        explicit Args(const CallRecord& record) : mRecord(record) {}
        uint32_t U(size_t i) {
            // The comma expression sets the flag and yields 0, so decoding can run on past a
            // missing argument and the caller tests IsShort once at the end.
            return i < mRecord.mArgs.size() ? mRecord.mArgs[i].mValue : (mbShort = true, 0);
        }
        int32_t S(size_t i) { return int32_t(U(i)); }
        // Floats travel in the log as their 32-bit patterns, so the bits are copied, not
        // converted: 0x3F800000 comes back as 1.0f, where a numeric cast would give 1065353216.0f.
        float F(size_t i) {
            const uint32_t bits = U(i);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        bool B(size_t i) { return U(i) != 0; }
        const std::string& Bytes(size_t i) {
            // Static because the function returns a reference: a local string would be gone by the
            // time the caller read it.
            static const std::string kEmpty;
            return i < mRecord.mArgs.size() ? mRecord.mArgs[i].mBytes : (mbShort = true, kEmpty);
        }
        bool IsShort() const { return mbShort; }

    private:
        const CallRecord& mRecord;
        bool mbShort = false;
    };

    // The object a number names; null for 0. A number never made, or made as another kind, marks the
    // record unplayable.
    template <class T> T* Find(uint32_t id) {
        // Number 0 is a legitimate null argument, such as a texture stage being cleared, so it
        // returns null without marking the record.
        if (id == 0)
            return nullptr;
        const auto it = mObjects.find(id);
        // Objects are stored under their common base, so the cast checks the kind: a number that
        // names a texture gives null when a surface is asked for, and the record is marked.
        T* const object = it == mObjects.end() ? nullptr : dynamic_cast<T*>(it->second);
        if (!object)
            mbUnplayable = true;
        return object;
    }
    void* WindowOf(uint32_t id);
    GraphicsPresentParameters ParametersFrom(Args& a, size_t first);
    void Finish(const CallRecord& record, int32_t result, GraphicsObject* made = nullptr);
    void ReplaySystemCall(const CallRecord& record, Args& a, GraphicsSystem& system);
    void ReplayDeviceCall(const CallRecord& record, Args& a, GraphicsDevice& device);
    void ReplayObjectCall(const CallRecord& record, Args& a, GraphicsObject& object);
    void WriteLocked(uint32_t id, const std::string& bytes, uint32_t recordedPitch);

    // A reference, not a copy: the caller's function object has to stay alive as long as the
    // Replayer.
    const std::function<GraphicsSystem*(uint32_t)>& mCreateSystem;
    void* mpWindow;
    // Recorded number to live object. The pointers are plain and no reference is taken for them;
    // the recorded AddRef and Release calls decide how long the objects live.
    std::map<uint32_t, GraphicsObject*> mObjects;
    // One heap byte per window number, used only for its address. Each address stays fixed and
    // distinct while the Replayer lives.
    std::map<uint32_t, std::unique_ptr<char>> mWindowStandIns;
    // Open locks: the data and (for surfaces) the pitch the replaying backend handed out.
    struct OpenLock {
        void* mpData = nullptr;
        uint32_t mPitch = 0;
    };
    // Keyed by the number of the locked object. An entry exists only between a lock that succeeded
    // and its unlock, since the pointer means nothing outside that span.
    std::map<uint32_t, OpenLock> mLocks;
    ReplayReport mReport;
    // Applies to the current record only. Replay clears it at the start; Find and the unhandled
    // cases of the switches set it.
    bool mbUnplayable = false;
};

// Number 0 stays null. With a real window every other number maps to that one window; without one,
// the first use of a number allocates its byte and later uses return the same address, so two
// numbers that differed in the log still differ in the replay.
void* Replayer::WindowOf(uint32_t id) {
    if (id == 0)
        return nullptr;
    if (mpWindow)
        return mpWindow;
    std::unique_ptr<char>& standIn = mWindowStandIns[id];
    if (!standIn)
        standIn = std::make_unique<char>();
    return standIn.get();
}

// Reads 14 consecutive arguments, from first to first + 13, in the order the log stores them.
// CreateDevice passes 4 and so uses arguments 4 to 17; Reset passes 0 and uses 0 to 13. A new
// field must be added at the same place in the recorder's order, or everything after it shifts.
GraphicsPresentParameters Replayer::ParametersFrom(Args& a, size_t first) {
    GraphicsPresentParameters p;
    p.BackBufferWidth = a.U(first);
    p.BackBufferHeight = a.U(first + 1);
    p.BackBufferFormat = a.U(first + 2);
    p.BackBufferCount = a.U(first + 3);
    p.MultiSampleType = a.U(first + 4);
    p.MultiSampleQuality = a.U(first + 5);
    p.SwapEffect = a.U(first + 6);
    p.hDeviceWindow = WindowOf(a.U(first + 7));
    p.Windowed = a.B(first + 8);
    p.EnableAutoDepthStencil = a.B(first + 9);
    p.AutoDepthStencilFormat = a.U(first + 10);
    p.Flags = a.U(first + 11);
    p.FullScreen_RefreshRateInHz = a.U(first + 12);
    p.PresentationInterval = a.U(first + 13);
    return p;
}

// Called once for a record that was really replayed. Methods that answer a count pass it as the
// result, so a differing count is a mismatch too.
void Replayer::Finish(const CallRecord& record, int32_t result, GraphicsObject* made) {
    ++mReport.mReplayed;
    if (result != record.mResult)
        ++mReport.mResultMismatches;
    // The object is stored under the number the log gave it, replacing an earlier entry for that
    // number. If this backend made nothing, no entry is added, and later records that name a
    // number without an entry are skipped. An object the recorded call did not return has no
    // number and is not entered.
    if (made && record.mReturned != 0)
        mObjects[record.mReturned] = made;
}

// Copies the recorded contents into the open lock of object id. It does nothing when no lock is
// open, the lock gave no pointer, or the record holds no bytes. Callers must run it before the
// real unlock, while the pointer is still valid.
void Replayer::WriteLocked(uint32_t id, const std::string& bytes, uint32_t recordedPitch) {
    const auto it = mLocks.find(id);
    if (it == mLocks.end() || !it->second.mpData || bytes.empty())
        return;
    const OpenLock& lock = it->second;
    // One block copy is enough when the row layouts agree or when there are no rows. Vertex and
    // index buffers take this path: Unlock passes a recorded pitch of 0 and their locks store 0.
    if (recordedPitch == 0 || recordedPitch == lock.mPitch || lock.mPitch == 0) {
        std::memcpy(lock.mpData, bytes.data(), bytes.size());
        return;
    }
    // Another backend laid the rows out differently: copy row by row.
    const size_t rows = bytes.size() / recordedPitch;
    // The smaller pitch bounds each row so that neither layout is overrun. With 1024 bytes at a
    // recorded pitch of 256 and a lock pitch of 320, there are 4 rows of 256 bytes, and row 2 goes
    // from offset 512 to offset 640.
    const size_t rowBytes = std::min(recordedPitch, lock.mPitch);
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(static_cast<uint8_t*>(lock.mpData) + row * lock.mPitch,
                    bytes.data() + row * recordedPitch, rowBytes);
}

// Handles the calls that do not depend on the kind of target here, then picks a switch by the
// target's dynamic type. CreateSystem comes before the target lookup because it is made through
// the factory and needs no object.
void Replayer::Replay(const CallRecord& record) {
    mbUnplayable = false;
    Args a(record);
    if (record.mCall == GraphicsCall::CreateSystem) {
        GraphicsSystem* const system = mCreateSystem(a.U(0));
        // A factory answers no code: a missing system matches a recorded failure of any code, never a
        // recorded success.
        const GraphicsResult refused = Failed(record.mResult) ? record.mResult : D3DERR_NOTAVAILABLE;
        // If the log has a success and the factory returns null, D3DERR_NOTAVAILABLE is compared
        // with it and counts as a mismatch. If the log has a failure and a system is made, D3D_OK
        // differs from it and counts as well.
        Finish(record, system ? D3D_OK : refused, system);
        return;
    }
    GraphicsObject* const target = Find<GraphicsObject>(record.mTarget);
    // Both tests can fail a record: target number 0 gives null without setting the flag, while an
    // unknown number sets it.
    if (!target || mbUnplayable) {
        ++mReport.mSkipped;
        return;
    }
    if (record.mCall == GraphicsCall::AddRef) {
        Finish(record, int32_t(target->AddRef()));
        return;
    }
    if (record.mCall == GraphicsCall::Release) {
        const uint32_t count = target->Release();
        // At a count of 0 the object is gone, so its number must leave the map; a later record
        // that names it is then skipped and does not reach a dangling pointer. This goes by the
        // count of the replaying backend, not by the recorded one.
        if (count == 0)
            mObjects.erase(record.mTarget);
        Finish(record, int32_t(count));
        return;
    }
    if (auto* system = dynamic_cast<GraphicsSystem*>(target))
        ReplaySystemCall(record, a, *system);
    else if (auto* device = dynamic_cast<GraphicsDevice*>(target))
        ReplayDeviceCall(record, a, *device);
    else
        ReplayObjectCall(record, a, *target);
}

// Runs one call on the system and compares only its return value. Structures such as the caps or a
// display mode are filled into locals and dropped, so differences in their contents do not show in
// the report.
void Replayer::ReplaySystemCall(const CallRecord& record, Args& a, GraphicsSystem& system) {
    int32_t result = 0;
    GraphicsObject* made = nullptr;
    switch (record.mCall) {
    case GraphicsCall::GetAdapterCount:
        result = int32_t(system.GetAdapterCount());
        break;
    case GraphicsCall::GetAdapterIdentifier: {
        GraphicsAdapterIdentifier id;
        result = system.GetAdapterIdentifier(a.U(0), a.U(1), &id);
        break;
    }
    case GraphicsCall::GetDeviceCaps: {
        GraphicsCaps caps;
        result = system.GetDeviceCaps(a.U(0), a.U(1), &caps);
        break;
    }
    case GraphicsCall::CheckDeviceFormat:
        result = system.CheckDeviceFormat(a.U(0), a.U(1), a.U(2), a.U(3), a.U(4), a.U(5));
        break;
    case GraphicsCall::CheckDepthStencilMatch:
        result = system.CheckDepthStencilMatch(a.U(0), a.U(1), a.U(2), a.U(3), a.U(4));
        break;
    case GraphicsCall::GetAdapterDisplayMode: {
        GraphicsDisplayMode mode;
        result = system.GetAdapterDisplayMode(a.U(0), &mode);
        break;
    }
    case GraphicsCall::GetAdapterModeCount:
        result = int32_t(system.GetAdapterModeCount(a.U(0), a.U(1)));
        break;
    case GraphicsCall::EnumAdapterModes: {
        GraphicsDisplayMode mode;
        result = system.EnumAdapterModes(a.U(0), a.U(1), a.U(2), &mode);
        break;
    }
    case GraphicsCall::CreateDevice: {
        GraphicsPresentParameters p = ParametersFrom(a, 4);
        GraphicsDevice* device = nullptr;
        // All 18 arguments must be there before a device is created. ParametersFrom has already
        // read up to argument 17, so IsShort is final here; a short record makes no device and is
        // counted as skipped below.
        if (!a.IsShort())
            result = system.CreateDevice(a.U(0), a.U(1), WindowOf(a.U(2)), a.U(3), &p, &device);
        made = device;
        break;
    }
    default:
        mbUnplayable = true;
        break;
    }
    // The flags are raised while the switch reads arguments, so the record can only be classed
    // after it. A skipped record does not reach Finish: its result is not compared and no object
    // is entered for it.
    if (mbUnplayable || a.IsShort()) {
        ++mReport.mSkipped;
        return;
    }
    Finish(record, result, made);
}

// The device counterpart of ReplaySystemCall. Calls that return an object, getters included, put
// it in made as the base type, so that Finish can enter it whatever its kind.
void Replayer::ReplayDeviceCall(const CallRecord& record, Args& a, GraphicsDevice& d) {
    int32_t result = 0;
    GraphicsObject* made = nullptr;
    switch (record.mCall) {
    case GraphicsCall::TestCooperativeLevel:
        result = d.TestCooperativeLevel();
        break;
    case GraphicsCall::GetDeviceCaps: {
        GraphicsCaps caps;
        result = d.GetDeviceCaps(&caps);
        break;
    }
    case GraphicsCall::Reset: {
        GraphicsPresentParameters p = ParametersFrom(a, 0);
        // As with CreateDevice, the parameters are read first so that a short record does not
        // reset the device with zeros.
        if (!a.IsShort())
            result = d.Reset(&p);
        break;
    }
    case GraphicsCall::Present:
        result = d.Present(WindowOf(a.U(0)));
        break;
    case GraphicsCall::EvictManagedResources:
        result = d.EvictManagedResources();
        break;
    case GraphicsCall::GetRenderTarget: {
        GraphicsSurface* s = nullptr;
        result = d.GetRenderTarget(a.U(0), &s);
        // A getter may return an object the map already knows. Entering it again under the
        // recorded number keeps that number tied to the surface this backend really returned.
        made = s;
        break;
    }
    case GraphicsCall::GetDepthStencilSurface: {
        GraphicsSurface* s = nullptr;
        result = d.GetDepthStencilSurface(&s);
        made = s;
        break;
    }
    case GraphicsCall::SetRenderTarget:
        // Object arguments are stored as numbers. Find turns 0 into null, which is how a recorded
        // unbind is replayed.
        result = d.SetRenderTarget(a.U(0), Find<GraphicsSurface>(a.U(1)));
        break;
    case GraphicsCall::SetDepthStencilSurface:
        result = d.SetDepthStencilSurface(Find<GraphicsSurface>(a.U(0)));
        break;
    case GraphicsCall::BeginScene:
        result = d.BeginScene();
        break;
    case GraphicsCall::EndScene:
        result = d.EndScene();
        break;
    case GraphicsCall::Clear:
        result = d.Clear(a.U(0), a.U(1), a.F(2), a.U(3));
        break;
    case GraphicsCall::SetViewport: {
        const GraphicsViewport v{a.U(0), a.U(1), a.U(2), a.U(3), a.F(4), a.F(5)};
        result = d.SetViewport(&v);
        break;
    }
    case GraphicsCall::SetRenderState:
        result = d.SetRenderState(a.U(0), a.U(1));
        break;
    case GraphicsCall::SetSamplerState:
        result = d.SetSamplerState(a.U(0), a.U(1), a.U(2));
        break;
    case GraphicsCall::SetTexture:
        result = d.SetTexture(a.U(0), Find<GraphicsTexture>(a.U(1)));
        break;
    case GraphicsCall::CreateTexture: {
        GraphicsTexture* t = nullptr;
        result = d.CreateTexture(a.U(0), a.U(1), a.U(2), a.U(3), a.U(4), a.U(5), &t);
        made = t;
        break;
    }
    case GraphicsCall::CreateRenderTarget: {
        GraphicsSurface* s = nullptr;
        result = d.CreateRenderTarget(a.U(0), a.U(1), a.U(2), a.U(3), a.U(4), a.B(5), &s);
        made = s;
        break;
    }
    case GraphicsCall::CreateDepthStencilSurface: {
        GraphicsSurface* s = nullptr;
        result = d.CreateDepthStencilSurface(a.U(0), a.U(1), a.U(2), a.U(3), a.U(4), a.B(5), &s);
        made = s;
        break;
    }
    case GraphicsCall::CreateOffscreenPlainSurface: {
        GraphicsSurface* s = nullptr;
        result = d.CreateOffscreenPlainSurface(a.U(0), a.U(1), a.U(2), a.U(3), &s);
        made = s;
        break;
    }
    case GraphicsCall::UpdateSurface:
        result = d.UpdateSurface(Find<GraphicsSurface>(a.U(0)), Find<GraphicsSurface>(a.U(1)));
        break;
    case GraphicsCall::GetRenderTargetData:
        result = d.GetRenderTargetData(Find<GraphicsSurface>(a.U(0)), Find<GraphicsSurface>(a.U(1)));
        break;
    case GraphicsCall::LoadSurfaceFromSurface:
        result = d.LoadSurfaceFromSurface(Find<GraphicsSurface>(a.U(0)), Find<GraphicsSurface>(a.U(1)));
        break;
    case GraphicsCall::CreateVertexBuffer: {
        GraphicsVertexBuffer* b = nullptr;
        result = d.CreateVertexBuffer(a.U(0), a.U(1), a.U(2), &b);
        made = b;
        break;
    }
    case GraphicsCall::CreateIndexBuffer: {
        GraphicsIndexBuffer* b = nullptr;
        result = d.CreateIndexBuffer(a.U(0), a.U(1), a.U(2), a.U(3), &b);
        made = b;
        break;
    }
    case GraphicsCall::CreateVertexDeclaration: {
        const std::string& bytes = a.Bytes(0);
        // The byte string is copied into a vector of real elements, which gives them proper type
        // and alignment. Bytes beyond a whole number of elements are ignored, and an empty string
        // is passed on as a null pointer.
        std::vector<GraphicsVertexElement> elements(bytes.size() / sizeof(GraphicsVertexElement));
        if (!elements.empty())
            std::memcpy(elements.data(), bytes.data(), elements.size() * sizeof(GraphicsVertexElement));
        GraphicsVertexDeclaration* decl = nullptr;
        result = d.CreateVertexDeclaration(elements.empty() ? nullptr : elements.data(), &decl);
        made = decl;
        break;
    }
    case GraphicsCall::SetVertexDeclaration:
        result = d.SetVertexDeclaration(Find<GraphicsVertexDeclaration>(a.U(0)));
        break;
    case GraphicsCall::SetStreamSource:
        result = d.SetStreamSource(a.U(0), Find<GraphicsVertexBuffer>(a.U(1)), a.U(2), a.U(3));
        break;
    case GraphicsCall::SetIndices:
        result = d.SetIndices(Find<GraphicsIndexBuffer>(a.U(0)));
        break;
    case GraphicsCall::CreateVertexShader: {
        const std::string& code = a.Bytes(0);
        GraphicsVertexShader* s = nullptr;
        // An empty byte string is passed as null with size 0, so a call recorded without code is
        // made without code again.
        result = d.CreateVertexShader(code.empty() ? nullptr : code.data(), uint32_t(code.size()), &s);
        made = s;
        break;
    }
    case GraphicsCall::CreatePixelShader: {
        const std::string& code = a.Bytes(0);
        GraphicsPixelShader* s = nullptr;
        result = d.CreatePixelShader(code.empty() ? nullptr : code.data(), uint32_t(code.size()), &s);
        made = s;
        break;
    }
    case GraphicsCall::SetVertexShader:
        result = d.SetVertexShader(Find<GraphicsVertexShader>(a.U(0)));
        break;
    case GraphicsCall::SetPixelShader:
        result = d.SetPixelShader(Find<GraphicsPixelShader>(a.U(0)));
        break;
    case GraphicsCall::SetVertexShaderConstantF:
    // Vertex and pixel constants share one argument layout: 0 is the start register, 1 the count,
    // 2 the raw float bytes. They are copied into a float vector for alignment, and only the final
    // call differs.
    case GraphicsCall::SetPixelShaderConstantF: {
        const std::string& bytes = a.Bytes(2);
        std::vector<float> data(bytes.size() / sizeof(float));
        if (!data.empty())
            std::memcpy(data.data(), bytes.data(), data.size() * sizeof(float));
        const float* p = bytes.empty() ? nullptr : data.data();
        result = record.mCall == GraphicsCall::SetVertexShaderConstantF
                     ? d.SetVertexShaderConstantF(a.U(0), p, a.U(1))
                     : d.SetPixelShaderConstantF(a.U(0), p, a.U(1));
        break;
    }
    case GraphicsCall::DrawPrimitive:
        result = d.DrawPrimitive(a.U(0), a.U(1), a.U(2));
        break;
    case GraphicsCall::DrawIndexedPrimitive:
        // Argument 1 is signed: a stored 0xFFFFFFFC goes to the device as -4.
        result = d.DrawIndexedPrimitive(a.U(0), a.S(1), a.U(2), a.U(3), a.U(4), a.U(5));
        break;
    case GraphicsCall::BeginPerfEvent: {
        const std::string& bytes = a.Bytes(1);
        std::u16string name(bytes.size() / 2, u'\0');
        // The name is stored as 16-bit units, low byte first. Bytes 0xAC, 0x20 give 0x20AC. The
        // casts to uint8_t keep a char above 0x7F from being sign-extended into the high byte.
        for (size_t i = 0; i < name.size(); ++i)
            name[i] = char16_t(uint8_t(bytes[2 * i]) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
        result = d.BeginPerfEvent(a.U(0), name.c_str());
        break;
    }
    case GraphicsCall::EndPerfEvent:
        result = d.EndPerfEvent();
        break;
    default:
        mbUnplayable = true;
        break;
    }
    if (mbUnplayable || a.IsShort()) {
        ++mReport.mSkipped;
        return;
    }
    Finish(record, result, made);
}

// Takes every target that is neither system nor device. It casts the object to each kind up front,
// and a case whose kind does not match marks the record unplayable.
void Replayer::ReplayObjectCall(const CallRecord& record, Args& a, GraphicsObject& object) {
    int32_t result = 0;
    GraphicsObject* made = nullptr;
    auto* surface = dynamic_cast<GraphicsSurface*>(&object);
    auto* texture = dynamic_cast<GraphicsTexture*>(&object);
    auto* vertices = dynamic_cast<GraphicsVertexBuffer*>(&object);
    auto* indices = dynamic_cast<GraphicsIndexBuffer*>(&object);
    auto* declaration = dynamic_cast<GraphicsVertexDeclaration*>(&object);
    switch (record.mCall) {
    case GraphicsCall::GetDesc: {
        GraphicsSurfaceDesc desc;
        // Both arms are cast to void because the conditional operator needs matching types and
        // serves here only as a statement.
        surface ? void(result = surface->GetDesc(&desc)) : void(mbUnplayable = true);
        break;
    }
    case GraphicsCall::LockRect: {
        GraphicsLockedRect locked;
        if (!surface) {
            mbUnplayable = true;
            break;
        }
        result = surface->LockRect(&locked, a.U(0));
        if (Succeeded(result))
            mLocks[record.mTarget] = OpenLock{locked.pBits, uint32_t(locked.Pitch)};
        break;
    }
    case GraphicsCall::UnlockRect:
        if (!surface) {
            mbUnplayable = true;
            break;
        }
        // The order is fixed: write while the memory is mapped, forget the pointer, then unlock.
        // Argument 0 is the recorded pitch and argument 1 the bytes.
        WriteLocked(record.mTarget, a.Bytes(1), a.U(0));
        mLocks.erase(record.mTarget);
        result = surface->UnlockRect();
        break;
    case GraphicsCall::GetLevelCount:
        texture ? void(result = int32_t(texture->GetLevelCount())) : void(mbUnplayable = true);
        break;
    case GraphicsCall::GetLevelDesc: {
        GraphicsSurfaceDesc desc;
        texture ? void(result = texture->GetLevelDesc(a.U(0), &desc)) : void(mbUnplayable = true);
        break;
    }
    case GraphicsCall::GetSurfaceLevel: {
        GraphicsSurface* level = nullptr;
        texture ? void(result = texture->GetSurfaceLevel(a.U(0), &level)) : void(mbUnplayable = true);
        made = level;
        break;
    }
    case GraphicsCall::Lock: {
        void* data = nullptr;
        if (vertices)
            result = vertices->Lock(&data, a.U(0));
        else if (indices)
            result = indices->Lock(&data, a.U(0));
        else
            mbUnplayable = true;
        // When neither buffer kind matched, result still holds its initial 0, which reads as
        // success, so the flag has to be tested as well.
        if (Succeeded(result) && !mbUnplayable)
            mLocks[record.mTarget] = OpenLock{data, 0};
        break;
    }
    case GraphicsCall::Unlock:
        if (!vertices && !indices) {
            mbUnplayable = true;
            break;
        }
        WriteLocked(record.mTarget, a.Bytes(0), 0);
        mLocks.erase(record.mTarget);
        result = vertices ? vertices->Unlock() : indices->Unlock();
        break;
    case GraphicsCall::GetDeclaration: {
        if (!declaration) {
            mbUnplayable = true;
            break;
        }
        // A declaration holds at most 64 elements and its end element.
        constexpr uint32_t kMostElements = 65;
        uint32_t count = a.U(1);
        // The recorded count is capped before it sizes the vector: 200 becomes 65, while 10 stays
        // 10. The capped value is then passed as the capacity, so it agrees with the array.
        std::vector<GraphicsVertexElement> elements(std::min(count, kMostElements));
        count = uint32_t(elements.size());
        // Argument 0 tells whether the recorded caller passed an array; without one, null is
        // passed and the call is the form that only asks for the count.
        result = declaration->GetDeclaration(a.B(0) ? elements.data() : nullptr, &count);
        break;
    }
    default:
        mbUnplayable = true;
        break;
    }
    if (mbUnplayable || a.IsShort()) {
        ++mReport.mSkipped;
        return;
    }
    Finish(record, result, made);
}

} // namespace

ReplayReport ReplayCallLog(const CallLog& log, const std::function<GraphicsSystem*(uint32_t)>& createSystem,
                           void* window) {
    Replayer replayer(createSystem, window);
    // One Replayer serves the whole log, since objects and locks made by one record are needed by
    // later ones.
    for (const CallRecord& record : log.GetRecords())
        replayer.Replay(record);
    return replayer.GetReport();
}

} // namespace platform
