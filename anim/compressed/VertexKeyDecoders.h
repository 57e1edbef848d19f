// The key decoders of the compressed vertex streams: the first key of positions or normals coded vertex
// by vertex as a chain of differences, and every later key as per-vertex differences from the key before.
#pragma once
#include <cstdint>

class BitBuffer;

// A key (bit order of the packed streams): a key header, then runs until the runs cover the vertex
// count. Key header: 4 bits range bits; 3 bits each, the widths of the run's x, y and z width fields
// (normals of key 0: azimuth and polar, no z); 4 bits, the width of the run-length field; the lowest and
// the highest range as raw floats. Run: 1 bit range mode (1: a field of range bits between the lowest and
// the highest range; 0: a raw float), the component widths, the run length, then that many samples, each
// component a field of its width over [-range, range] (width 0: 0). A run that passes the vertex count
// holds only the vertices left.
//
// Per sample: positions of key 0 a repeat bit (1: the previous sample again) or the three differences
// from the previous sample (from the origin before the first); positions of later keys the differences
// from the same vertex of the key before, except that a vertex whose earlier position lies within a
// squared distance of 1e-8 of the earlier position of the last vertex that read fields takes that
// vertex's new position and reads nothing (the reference starts at the origin for each key); normals of
// key 0 azimuth and polar differences (both from 0), the sample (cos a sin p, sin a sin p, cos p);
// normals of later keys the differences from the key before, brought back to unit length unless the
// squared length is below 1e-20.
//
// Each decodes one key at the buffer's read position into `count` samples of three floats, `stride`
// floats apart, and leaves the position after the key. False when the key passes the bits or names a
// width no field has (the samples are then partly written). The first-key decoders take null samples to
// walk a key without keeping it.
bool DecodeFirstPositionKey(float* samples, int32_t count, int32_t stride, BitBuffer& bits);
bool DecodeNextPositionKey(float* samples, const float* previous, int32_t count, int32_t stride,
                           int32_t previousStride, BitBuffer& bits);
bool DecodeFirstNormalKey(float* samples, int32_t count, int32_t stride, BitBuffer& bits);
bool DecodeNextNormalKey(float* samples, const float* previous, int32_t count, int32_t stride,
                         int32_t previousStride, BitBuffer& bits);
