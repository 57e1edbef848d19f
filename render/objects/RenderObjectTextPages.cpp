// RenderObject_Text's text: the displayed string and its dialog sources, the page list and the page the
// bound controller reveals, the measurements of the text scripts, and the layout of the current page
// into the object's vertex buffers.
#include <algorithm>
#include <cstring>

#include "anim/PlaybackController.h"
#include "foundation/EngineFunctions.h"
#include "foundation/Ptr.h"
#include "render/DynamicDrawData.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/RenderObject_Text.h"
#include "render/objects/TextPlayback.h"
#include "render/objects/TextSources.h"

namespace {
// The engine frame from which every text lays out again; none before the first request.
int32_t gTextRefreshFrame = -1;
// Glyphs of zero width make quads too.
bool gTextRenderEmptyChars = false;
// Controller flag: its time was set from outside, a sound playing on it moves to the new time.
constexpr uint32_t kCtrlSoundResync = 0x100000;
// Controller flag the text sets on the controller it advanced to a page end.
constexpr uint32_t kCtrlTextAdvanced = 0x2000000;

std::string_view View(const String& text) {
    return std::string_view(text.c_str(), text.size());
}

// What the line split walks when the object's font does not load: no character has a glyph (so none
// has a width and nothing wraps), bytes are read one by one, and only line breaks start lines. A text
// is still at least one line.
class GlyphlessFont final : public TextLayoutFont {
public:
    bool IsUnicode() const override { return false; }
    float GetHeight() const override { return 0.0f; }
    float GetFontScale() const override { return 1.0f; }
    const TextGlyph* GetGlyph(uint32_t) const override { return nullptr; }
    int32_t GetPageCount() const override { return 0; }
    float GetPageWidth(int32_t) const override { return 0.0f; }
    float GetPageHeight(int32_t) const override { return 0.0f; }
};
} // namespace

void RenderObject_Text::RefreshAllText() {
    gTextRefreshFrame = GetFrameNumber();
}
int32_t RenderObject_Text::GetRefreshFrame() {
    return gTextRefreshFrame;
}
void RenderObject_Text::SetRenderEmptyChars(bool on) {
    gTextRenderEmptyChars = on;
}
bool RenderObject_Text::GetRenderEmptyChars() {
    return gTextRenderEmptyChars;
}

std::unique_ptr<TextLayoutFont> RenderObject_Text::MakeFontView() const {
    return gTextObjectHooks.MakeFontView ? gTextObjectHooks.MakeFontView(mhFont) : nullptr;
}

// ---- the text shown ----

String RenderObject_Text::GetDisplayText() {
    if (mbSourceChanged) {
        mbSourceChanged = false;
        TextSource source;
        if (!mhDialogResource.IsEmpty())
            source.mDialogResource = mhDialogResource.GetObjectName().c_str();
        source.mDialogTextName = mDialogTextName.c_str();
        if (!mhDlg.IsEmpty())
            source.mDlg = mhDlg.GetObjectName().c_str();
        source.mDlgNodeName = mDlgNodeName.c_str();
        mDisplayText = String(ResolveTextSource(source).c_str());
    }
    return mDisplayText.empty() ? mTextValue : mDisplayText;
}

// ---- pages ----

int32_t RenderObject_Text::CountChars(const String& text) const {
    const std::unique_ptr<TextLayoutFont> font = MakeFontView();
    if (!font)
        return int32_t(text.size());
    const TextLayoutSettings settings = GetLayoutSettings();
    return TextLayout(*font, settings, View(text)).CountChars();
}

void RenderObject_Text::BuildPages(const String& text) {
    mPageStarts.clear();
    const std::unique_ptr<TextLayoutFont> font = MakeFontView();
    if (!font)
        return;
    const TextLayoutSettings settings = GetLayoutSettings();
    mPageStarts = TextLayout(*font, settings, View(text)).BuildPages();
}

int32_t RenderObject_Text::GetPageCount(const String& text) {
    BuildPages(text);
    return mPageStarts.empty() ? 0 : int32_t(mPageStarts.size()) - 1;
}

int32_t RenderObject_Text::GetPageCount() {
    if (mPageStarts.empty() || mbLayoutDirty)
        BuildPages(GetDisplayText());
    return mPageStarts.empty() ? 0 : int32_t(mPageStarts.size()) - 1;
}

int32_t RenderObject_Text::GetPageStart(int32_t page) const {
    if (page < 0 || size_t(page) + 1 >= mPageStarts.size())
        return -1;
    return mPageStarts[size_t(page)];
}

int32_t RenderObject_Text::GetPageEnd(int32_t page) const {
    if (page < 0 || size_t(page) + 1 >= mPageStarts.size())
        return -1;
    return mPageStarts[size_t(page) + 1] - 1;
}

void RenderObject_Text::SetCurPage(int32_t page) {
    if (page == mCurPage || page < 0 || int64_t(page) > int64_t(mPageStarts.size()) - 2)
        return;
    mCurPage = page;
    mbLayoutDirty = true;
}

float RenderObject_Text::GetPlaybackFraction() const {
    TextPlaybackState state;
    if (mpController) {
        state.mbHasController = true;
        state.mTime = mpController->GetTime();
        state.mLength = mpController->GetLength();
    }
    return GetTextPlaybackFraction(mPercentToDisplay, state);
}

int32_t RenderObject_Text::GetPageFromPlayback(const String& text) {
    if (!mpController)
        return 0;
    if (mPageStarts.empty())
        BuildPages(text);
    return GetTextPageFromPlayback(mPageStarts, CountChars(text), GetPlaybackFraction(), true);
}

int32_t RenderObject_Text::GetPageFromPlayback() {
    return GetPageFromPlayback(GetDisplayText());
}

bool RenderObject_Text::AdvancePlaybackToPageEnd() {
    if (!mpController)
        return false;
    const String text = GetDisplayText();
    if (mPageStarts.empty() || mbLayoutDirty)
        BuildPages(text);
    float share = 1.0f;
    const int32_t characters = CountChars(text);
    // A text without characters has no page end short of the whole length.
    if (mCurPage >= 0 && int64_t(mCurPage) < int64_t(mPageStarts.size()) - 1 && characters > 0)
        share = float(mPageStarts[size_t(mCurPage) + 1]) / float(characters);
    const float delta = mpController->GetLength() * share - mpController->GetTime();
    Ptr<PlaybackController> top = mpController->GetTopController();
    if (top) {
        top->SetTime(std::min(top->GetTime() + delta, top->GetLength()));
        top->SetFlags(kCtrlSoundResync);
    }
    mpController->SetFlags(kCtrlTextAdvanced);
    return true;
}

int32_t RenderObject_Text::CountVisibleGlyphs(const String& text, int32_t texturePage) {
    return CountVisibleGlyphs(CountChars(text), texturePage);
}

int32_t RenderObject_Text::CountVisibleGlyphs(int32_t characters, int32_t texturePage) const {
    return CountVisibleTextGlyphs(mPageStarts, mCurPage, mGlyphTexturePages, characters,
                                  GetPlaybackFraction(), mPlaybackSpeed, texturePage);
}

// ---- measurements ----

float RenderObject_Text::GetLineWidth(const String& text) {
    const std::unique_ptr<TextLayoutFont> font = MakeFontView();
    if (!font)
        return 0.0f;
    const TextLayoutSettings settings = GetLayoutSettings();
    return TextLayout(*font, settings, View(text)).GetLineWidth(0);
}

float RenderObject_Text::GetLineWidth() {
    return GetLineWidth(GetDisplayText());
}

float RenderObject_Text::GetTextHeight(const String& text) {
    const std::unique_ptr<TextLayoutFont> font = MakeFontView();
    if (!font)
        return 0.0f;
    const TextLayoutSettings settings = GetLayoutSettings();
    return TextLayout(*font, settings, View(text)).GetTextHeight();
}

float RenderObject_Text::GetTextHeight() {
    return GetTextHeight(GetDisplayText());
}

float RenderObject_Text::GetLineHeight() {
    const std::unique_ptr<TextLayoutFont> font = MakeFontView();
    return font ? font->GetHeight() * mLeading : 0.0f;
}

int32_t RenderObject_Text::SplitLines(std::vector<String>* out, const String& text) {
    const std::unique_ptr<TextLayoutFont> font = MakeFontView();
    const GlyphlessFont glyphless;
    const TextLayoutFont& walked = font ? *font : static_cast<const TextLayoutFont&>(glyphless);
    const TextLayoutSettings settings = GetLayoutSettings();
    std::vector<std::string> lines;
    const int32_t count = TextLayout(walked, settings, View(text)).SplitLines(out ? &lines : nullptr);
    if (out)
        for (const std::string& line : lines)
            out->push_back(String(line));
    return count;
}

// ---- layout ----

void RenderObject_Text::PrepareToDraw() {
    const String text = GetDisplayText();
    const int32_t page = GetPageFromPlayback(text);
    if (mbLayoutDirty || (mpController && page != mCurPage))
        Layout(text);
}

void RenderObject_Text::Layout(const String& text) {
    mbLayoutDirty = false;
    mLayoutFrame = GetFrameNumber();
    const std::unique_ptr<TextLayoutFont> font = MakeFontView();
    if (!font)
        return;
    mLayoutFontSerial = font->GetFontSerial();
    const TextLayoutSettings settings = GetLayoutSettings();
    const TextLayout layout(*font, settings, View(text));
    mPageStarts = layout.BuildPages();
    if (text.empty() && !(mFlags & TextFlags::kBackground)) {
        // Nothing to show: no geometry of an earlier text stays behind.
        ReleaseGeometry();
        return;
    }
    // A bound controller chooses the page; without one the page a script set stays (within the list).
    if (mpController)
        mCurPage = GetTextPageFromPlayback(mPageStarts, layout.CountChars(), GetPlaybackFraction(), true);
    const TextLayoutResult result = layout.Layout(mCurPage);
    mCurPage = result.mCurPage;
    WriteGeometry(result);
}

namespace {
// The buffer locked for `count` vertices of the format: the one it has when it holds exactly that many,
// else a new one (`remade` set). Null when the device gives none.
void* LockForVertices(C3VertexBuffer& buffer, int32_t format, int32_t count, bool& remade) {
    if (buffer.mNumVerts == count && buffer.GetD3DBuffer() && buffer.Lock(false))
        return buffer.GetLockedData();
    remade = true;
    return DynamicDrawData::CreateAndLockStatic(buffer, format, count);
}

// An array keeps its bindings (and the declarations built for them) while its buffers stay the same.
void BindArray(C3VertexArray& array, C3VertexBuffer& buffer, C3IndexBuffer* indices, bool remade) {
    if (!remade && array.GetVertexBuffer(eVertexSlot_Position) == &buffer &&
        array.GetIndexBuffer() == indices)
        return;
    array.Clear();
    array.SetVertexBuffer(&buffer);
    array.SetIndexBuffer(indices);
}
} // namespace

void RenderObject_Text::WriteGeometry(const TextLayoutResult& result) {
    mGlyphVertexCount = result.mGlyphVertexCount;
    mPageIndexEnd = result.mPageIndexEnd;
    mGlyphTexturePages = result.mGlyphTexturePages;
    mBounds = result.mBounds;
    bool glyphsRemade = false;
    bool backgroundRemade = false;
    if (mGlyphVertexCount > 0) {
        if (void* const out = LockForVertices(mGlyphVertexBuffer, eDynamicFormat_Position2TexCoord,
                                              mGlyphVertexCount, glyphsRemade)) {
            std::memcpy(out, result.mGlyphVertices.data(), result.mGlyphVertices.size() * sizeof(float));
            DynamicDrawData::UnlockStatic(mGlyphVertexBuffer);
        }
    } else {
        mGlyphVertexBuffer.Create(0, 0, eVertexStream_Other, eVertexUsage_Static);
        glyphsRemade = true;
    }
    if (result.mbHasBackground) {
        if (void* const out = LockForVertices(mBackgroundVertexBuffer, eDynamicFormat_Position2,
                                              kTextBackgroundCorners, backgroundRemade)) {
            std::memcpy(out, result.mBackgroundVertices.data(), sizeof result.mBackgroundVertices);
            DynamicDrawData::UnlockStatic(mBackgroundVertexBuffer);
        }
    } else {
        mBackgroundVertexBuffer.Create(0, 0, eVertexStream_Other, eVertexUsage_Static);
        backgroundRemade = true;
    }
    BindArray(mGlyphVertexArray, mGlyphVertexBuffer, BuiltInDrawResources::GetQuadIndexBuffer(),
              glyphsRemade);
    BindArray(mBackgroundVertexArray, mBackgroundVertexBuffer, BuiltInDrawResources::GetBevelIndexBuffer(),
              backgroundRemade);
}

void RenderObject_Text::ReleaseGeometry() {
    mGlyphVertexArray.Clear();
    mBackgroundVertexArray.Clear();
    mGlyphVertexBuffer.Create(0, 0, eVertexStream_Other, eVertexUsage_Static);
    mBackgroundVertexBuffer.Create(0, 0, eVertexStream_Other, eVertexUsage_Static);
    mGlyphVertexCount = 0;
    mPageIndexEnd = {};
    mGlyphTexturePages.clear();
    mBounds = {};
}
