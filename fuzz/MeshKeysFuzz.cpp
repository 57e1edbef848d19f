// Fuzz target: a ".prop" file whose keys drive a mesh render object's setters and those of its texture
// instances, as an agent's set does when the mesh attaches and prepares (any key may hold any type there).
#include "foundation/Color.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObjectMeshKeys.h"
#include "render/objects/RenderObject_Mesh.h"

#include <cmath>

namespace {
constexpr int kBumpSlot = 2;

void RegisterMeshKeyTypes() {
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    RegisterRenderObjectMetaClassDescriptions();
}
} // namespace

// Whatever the set holds, every setter runs safely; the object's dirty bits stay the six it knows, the
// cartoon smoothing within [0, 1] and a constant alpha either off (-1) or at least 0 (NaN aside).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMeshKeyTypes();
    ObjCacheManager cache;
    {
        PropertySet set;
        FuzzReadObject(data, size, "fuzz.prop", set);
        RenderObject_Mesh* const mesh = new RenderObject_Mesh(nullptr);
        if (!mesh)
            FuzzFail("no mesh object could be made");
        BindMeshKeys(*mesh, set);
        set.CallAllCallbacks(mesh);
        set.RemoveCallbacksOf(mesh);
        // A diffuse and a bump texture of the mesh, named "skin", follow their keys too.
        for (const int slot : {RenderObject_Mesh::kDiffuseSlot, kBumpSlot}) {
            RenderObject_Mesh::TextureInstance texture;
            texture.mName = Symbol("skin");
            texture.mpOwner = mesh;
            RenderObject_Mesh::BindTextureInstanceKeys(texture, slot, set);
            set.CallAllCallbacks(&texture);
            set.RemoveCallbacksOf(&texture);
            if (texture.mLightColorDiffuse.a != 1.0f)
                FuzzFail("a texture's diffuse light colour kept an alpha other than 1");
        }
        if (mesh->GetRenderDirty() & ~uint32_t(RenderObjectInterface::kRenderDirtyAll))
            FuzzFail("a setter raised an unknown dirty bit");
        if (mesh->mCartoonSmooth < 0.0f || mesh->mCartoonSmooth > 1.0f)
            FuzzFail("the cartoon smoothing left [0, 1]");
        if (mesh->mAlphaStreamValue < 0.0f && mesh->mAlphaStreamValue != -1.0f)
            FuzzFail("a negative constant alpha other than -1 was kept");
        delete mesh;
    }
    cache.Shutdown();
    return 0;
}

// The module's keys with their types, and some with the wrong ones.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMeshKeyTypes();
    ObjCacheManager cache;
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        PropertySet set;
        set.SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("hero.d3dmesh")));
        set.SetKeyValue(Symbol("Render Global Scale"), 2.0f);
        set.SetKeyValue(Symbol("Render Axis Scale"), Vector3(0.5f, 1.0f, 2.0f));
        set.SetKeyValue(Symbol("Render Constant Alpha"), -0.5f);
        set.SetKeyValue(Symbol("Render Cartoon Smooth"), 1.7f);
        set.SetKeyValue(Symbol("Render Depth Test Function"), ZTestFunction{ZTestFunction::eGreater});
        set.SetKeyValue(Symbol("Render Mask Write"),
                        EnumRenderMaskWrite{EnumRenderMaskWrite::eRenderMaskWrite_Set});
        set.SetKeyValue(Symbol("Fog Mesh Color"), Color(0.1f, 0.2f, 0.3f, 0.4f));
        set.SetKeyValue(Symbol("Render Share Skeleton With Agent"), String("guide"));
        Map<Symbol, Symbol> groups;
        groups[Symbol("skin.d3dtx")] = Symbol("rim");
        set.SetKeyValue(Symbol("Render Lighting Groups"), groups);
        set.SetKeyValue(Symbol("D3D Mesh List"), String("not a list"));
        set.SetKeyValue(Symbol("Render Layer"), true);
        set.SetKeyValue(Symbol("skin - Move U"), 0.25f);
        set.SetKeyValue(Symbol("skin - Alpha Mode"), BlendMode{eBlendModeAlpha});
        set.SetKeyValue(Symbol("skin - Light Color Diffuse"), Color(1.0f, 0.5f, 0.5f, 0.5f));
        set.SetKeyValue(Symbol("skin - Render Clear Color"), Color(0.0f, 0.0f, 0.0f, 0.5f));
        set.SetKeyValue(Symbol("skin - Render Scene"), Symbol("mirror.scene"));
        set.SetKeyValue(Symbol("skin - Render Size"), String("256"));
        set.SetKeyValue(Symbol("skin - Bump Scale"), 3.0f);
        set.SetKeyValue(Symbol("skin - Visible"), 1.0f);
        FuzzAppendSeed(set, form, "seed.prop", out);
    }
    cache.Shutdown();
}
