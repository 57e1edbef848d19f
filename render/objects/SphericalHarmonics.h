// Nine-coefficient spherical harmonics (bands 0 to 2) of the mesh lighting: lights folded into a light
// group's ambient term, and the dominant light taken back out of it. The coefficient order is 1; y, z, x;
// xy, yz, 3z^2 - 1, xz, x^2 - y^2.
#pragma once
#include "foundation/Vector.h"

struct Color;

inline constexpr int kSHTermCount = 9;

// Nine colours (four floats each).
struct SHCoefficients {
    Vector4 mTerms[kSHTermCount];

    // Adds the projection of a light from unit direction d (towards the light) with colour c and
    // wrap-around w.
    void AddDirectionalLight(const Vector3& d, const Color& c, float w);
    // Takes the strongest light out: its direction from the luminance of the band-1 terms, its colour
    // the projection onto a clamped cosine lobe there, which is then subtracted. All-zero band 1 gives
    // direction (0, 0, 1), colour 0 and changes nothing.
    void ExtractDominantLight(Vector3& d, Color& c);
    // The projection and subtraction of ExtractDominantLight for a given direction (used as it is).
    void RemoveLight(const Vector3& d, Color& c);
};

// The same nine terms as plain intensities.
struct SHScalarCoefficients {
    float mTerms[kSHTermCount] = {};
    void AddDirectionalLight(const Vector3& d, float a, float w);
};

// Installs the accumulation into the light block's seam (render/effects/RenderInputs.h).
void InstallSphericalHarmonicsAccumulator();
