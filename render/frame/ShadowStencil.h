// The stencil states of the shadow passes: marking bit 7 on the pixels whose shadow layer lists a light
// (in front of a depth when one is given), and the test that limits a shadow apply to those pixels.
//
//   DCArray<C3RenderStateBlock> passes;
//   BuildShadowStencilPasses(layers, light, maxDepth, passes);   // each drawn with "FX_Null" full screen
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "render/C3RenderStateBlock.h"

class SceneShadowLayers;
struct RenderLight;

// The marking passes in order. The first pass of a light clears bit 7 where it fails, later ones keep
// it; a light that no layer with a code lists gets one pass that clears bit 7 everywhere, so it never
// shades the pixels the previous light marked (layers past the 63 codes write 0 and are never marked).
// maxDepth > 0: the screen quad is drawn at that projected depth with the depth test GREATEREQUAL, so only
// pixels in front of it are marked.
void BuildShadowStencilPasses(const SceneShadowLayers& layers, const RenderLight* light, float maxDepth,
                              DCArray<C3RenderStateBlock>& passes);
// The apply's test: stencil on, NOTEQUAL against reference 0 through read mask 0x80, nothing written.
C3RenderStateBlock GetShadowApplyState();
