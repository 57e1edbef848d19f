// MoviePlayer: the object of an agent's movie-player module. It keeps the movie settings of the agent's
// keys and puts itself on one texture of the agent's mesh, where the movie would appear; this engine
// decodes no movies, so it never has a frame and the mesh keeps drawing its own texture.
#pragma once
#include <cstdint>

#include "foundation/String.h"
#include "object/Handle.h"
#include "render/RenderSceneInputs.h"
#include "render/objects/RenderObject_Mesh.h"

class Agent;
class MetaClassDescription;
class PropertySet;

// Main thread only. Owned by its agent's node (object data under the empty Symbol).
class MoviePlayer : public RenderMoviePlayer {
public:
    static constexpr const char* kModuleFileName = "module_movieplayer.prop";
    static constexpr float kDefaultVolumeScale = 2.0f;

    MoviePlayer() = default;
    // Every setting and the binding's record; the copy binds nothing itself (the texture keeps showing
    // the player it was given).
    MoviePlayer(const MoviePlayer& other);
    MoviePlayer& operator=(const MoviePlayer&) = delete;
    // Leaves the texture that shows it and lets go of its key bindings.
    ~MoviePlayer() override;

    // The module's set-up: an agent that carries the module set and has no player yet gets one, bound to
    // its keys and attached to its node.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    static MoviePlayer* FindForAgent(const Agent& agent);
    // Writes "module_movieplayer.prop" with the five keys and their defaults; false when it cannot.
    static bool CreateModuleProps();
    static void FillModuleProps(PropertySet& set);

    // Takes the agent and binds "Movie name", "Movie texture name", "Movie looping", "Movie playing" and
    // "Movie volume scale", applying their values at once.
    void SetAgent(Agent* agent);
    // The same five keys bound on the set, applied at once.
    void BindKeys(PropertySet& props);

    // An empty name, one that is not a bare resource name, or one no mounted folder holds clears the
    // movie; another found name is stored as its full path and marks the movie changed.
    void SetMovieName(const String& name);
    // Another name moves the player from its texture to the mesh's texture of that name (when the mesh
    // has one); the name is kept either way, and the same name again changes nothing.
    void SetTextureName(const String& name);
    void SetLooping(bool looping) { mbLooping = looping; }
    // Nothing plays in this engine.
    void SetPlaying(bool) {}
    void SetVolumeScale(float scale) { mVolumeScale = scale; }

    // No movie is decoded: never a frame, no plane textures.
    bool HasFrame() const { return false; }
    C3Texture* GetPlaneTexture(int32_t plane) override;

    Agent* GetAgent() const { return mpAgent; }
    const String& GetMovieName() const { return mMovieName; }
    const String& GetTextureName() const { return mTextureName; }
    bool IsFrameReady() const { return mbFrameReady; }
    bool IsLooping() const { return mbLooping; }
    bool IsMovieChanged() const { return mbMovieChanged; }
    // What a decoder does once it has taken a new movie (none in this engine): the mark goes.
    void ClearMovieChanged() { mbMovieChanged = false; }
    float GetVolumeScale() const { return mVolumeScale; }
    int32_t GetFrame() const { return mFrame; }
    // The texture instance the player put itself on; null when none.
    const RenderObject_Mesh::TextureInstance* GetTextureInstance() const { return mpTextureInstance; }

private:
    template <class> friend struct MetaTypeTable;

    // Takes the player off every texture of the agent's mesh that shows it. The remembered instance is
    // never read: the mesh may have made its instances again since.
    void Unbind();
    void ClearMovie();

    Agent* mpAgent = nullptr;
    String mMovieName;
    String mTextureName;
    bool mbFrameReady = false;
    bool mbLooping = false;
    bool mbMovieChanged = false;
    float mVolumeScale = kDefaultVolumeScale;
    RenderObject_Mesh::TextureInstance* mpTextureInstance = nullptr;
    int32_t mFrame = 0;
};

template <> MetaClassDescription* GetMetaClassDescription<MoviePlayer>();
