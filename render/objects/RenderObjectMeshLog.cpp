// The mesh render object's progress line after a preparation.
#include "render/objects/RenderObjectMeshLog.h"

#include "foundation/Console.h"
#include "render/RenderChannel.h"
#include "render/effects/MaterialParameterBlock.h"
#include "render/effects/ShaderParams.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"

// Puts one console line together from the base mesh instance and the mesh's diffuse textures, then
// adds values from a material block filled here just to be printed. It writes nothing when the
// object has no agent or no set-up mesh.
void LogMeshDrawValues(RenderObject_Mesh& mesh) {
    const Agent* const agent = mesh.GetAgent();
    const RenderObject_Mesh::MeshInstance& base = mesh.mBaseMeshInstance;
    // The handle is asked for its mesh only once the instance is set up; until then the mesh
    // counts as absent.
    const D3DMesh* const drawn = base.mbSetUp ? base.mhD3DMesh.GetObject() : nullptr;
    if (!agent || !drawn)
        return;
    ConsoleLine line(eConsoleInfo, kRenderChannel);
    line << "mesh of " << agent->GetName().c_str() << " draws " << drawn->mName.c_str() << ": cartoon smooth "
         << mesh.mCartoonSmooth;
    for (const RenderObject_Mesh::TextureInstance& texture :
         mesh.mTextureInstances[RenderObject_Mesh::kDiffuseSlot])
        line << "; texture " << texture.mhTexture.GetObjectName().c_str() << " alpha mode "
             << texture.mAlphaMode.mVal << " move (" << texture.mMoveU << ", " << texture.mMoveV << ')';
    // Element 0 is read below, so a mesh with no triangle sets ends its line after the textures.
    if (drawn->mTriangleSets.IsEmpty())
        return;
    // What the first triangle set's material block holds with the object's values.
    const ShaderParams params{drawn->mTriangleSets[0]};
    MaterialParameterBlock block;
    block.Fill(params, mesh.GetRenderValues().mVertexValue, 1.0f, true, mesh.GetRenderValues());
    line << "; material bump " << block.mBumpScale << " outline size " << params.GetToonOutlineSize()
         << " fresnel " << block.mSpecularFresnel << " shadow intensity " << block.mReceiveShadowIntensity;
}
