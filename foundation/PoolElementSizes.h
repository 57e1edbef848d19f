// Element sizes of the typed pools whose classes exist, worked out for this platform's pointer width.
#pragma once

// A method callback: table pointer, ring link, object pointer and a two-word member pointer. Every
// pooled callback kind (the method callbacks) has this size; the class asserts that it fits.
inline constexpr int kFunctionBasePoolElementBytes = static_cast<int>(5 * sizeof(void*));

// A weak-pointer slot: object pointer and a 32-bit count, padded to pointer alignment.
inline constexpr int kWeakPointerSlotPoolElementBytes = static_cast<int>(2 * sizeof(void*));

// A script object: table pointer, weak slot, list links (2 words), four 32-bit fields (count, kind,
// flags, table reference), a two-word payload and the pointer to its userdata. The class asserts that
// it fits.
inline constexpr int kScriptObjectPoolElementBytes = static_cast<int>(7 * sizeof(void*) + 16);

// A resource record: list links (2 words), bucket-tree hook (3 words), name (a String: 4 words), object
// and type pointers, then seven 32-bit fields and two 16-bit sizes (32 bytes). The class asserts that it
// fits.
inline constexpr int kHandleObjectInfoPoolElementBytes = static_cast<int>(11 * sizeof(void*) + 32);

// A property set: two list links (4 words), its version, flag and modification words (2 words), the
// key-callback list {count, head, tail} and its index (6 words), the parent and child lists (8 words),
// the key-set header (3 words), the own record, two flags, the redirect handle and the run guards
// (4 words). The class asserts that it fits.
inline constexpr int kPropertySetPoolElementBytes = static_cast<int>(27 * sizeof(void*));

// A property key: its tree hook (3 words), flags and name (16 bytes), and its value: the type pointer
// and 56 inline bytes. The class asserts that it fits.
inline constexpr int kPropertyKeyInfoPoolElementBytes = static_cast<int>(4 * sizeof(void*) + 72);

// The callbacks of one key: list links and tree hook (5 words), the key and the walk counters (16 bytes)
// and the callback ring (1 word). The class asserts that it fits.
inline constexpr int kPropertyKeyCallbacksPoolElementBytes = static_cast<int>(6 * sizeof(void*) + 16);

// A script callback: table pointer, ring link, list links (2 words), then its 32-bit script reference
// and the 32-bit stamp of the last drop-all pass that visited it.
inline constexpr int kLUAFunctionPoolElementBytes = static_cast<int>(4 * sizeof(void*) + 8);

// A script callback on a property key: a script callback, the key (8 bytes), the set and the key's type.
inline constexpr int kLUAPropertyKeyCallbackPoolElementBytes =
    kLUAFunctionPoolElementBytes + static_cast<int>(8 + 2 * sizeof(void*));

// A scene node: table pointer, the object-data list {count, head, tail} (3 words), the name (8 bytes), the
// agent and previous sibling (2 words), the count and 4 bytes of padding, the world transform of seven
// floats with 4 bytes of padding, the parent, first child, next sibling and first listener (4 words), then
// the flags and the local transform (32 bytes). The class asserts that it fits.
inline constexpr int kNodePoolElementBytes = static_cast<int>(10 * sizeof(void*) + 80);

// An agent: the weak-pointer base (table pointer and slot), two list hooks (4 words), the agent-set hook
// (3 words), the renderer's agent base (table pointer and a 32-bit id: 2 words), the destroy callbacks,
// the name (a String: 4 words), its Symbol (8 bytes), node, scene and two handles (4 words), two flags
// and the script-lock count (8 bytes), and an embedded property set. The class asserts that it fits.
inline constexpr int kAgentPoolElementBytes =
    static_cast<int>(20 * sizeof(void*) + 16) + kPropertySetPoolElementBytes;

// A playback controller: table pointer, the object-data list {count, head, tail} (3 words), the global-list
// links (2 words), the resource-lock array (table pointer and storage: 2 words), the scene's weak pointer,
// the parent, first-child and next-sibling pointers (3 words), four callback lists (4 words) and the bound
// entries {count, head, tail} (3 words), then 88 bytes of times, contributions, counts, flags, the name,
// the fade record and the array's size and capacity. The class asserts that it fits.
inline constexpr int kPlaybackControllerPoolElementBytes = static_cast<int>(19 * sizeof(void*) + 88);

// A vertex sample block: its allocator, the count, sample count and sample size (three 32-bit words,
// padded to pointer alignment) and the block pointer. The class asserts that it fits.
inline constexpr int kC3VertexSampleDataBasePoolElementBytes = static_cast<int>(2 * sizeof(void*) + 16);

// A mixer: table pointer, name (8 bytes), flags (padded to a word), the inactive and active entry lists
// {count, head, tail} (count padded to a word: 6 words), the parent mixer and the lowest additive
// priority (padded to a word). Every mixer type shares the pool and adds no fields; the base asserts it.
inline constexpr int kAnimationMixerBasePoolElementBytes = static_cast<int>(10 * sizeof(void*) + 8);

// A mixer entry: the mixer-list and controller-list links (4 words), the mixer, controller, value and
// weight pointers. The class asserts that it fits.
inline constexpr int kAnimationMixerValueInfoPoolElementBytes = static_cast<int>(8 * sizeof(void*));

// A mesh render object: its node-listener and render-object parts, the base mesh instance (its cached
// per-draw blocks are most of it), the instance lists, the eleven texture-instance arrays, the
// light-group instances, its switches, motion-blur and world transforms and the renderer's view of it;
// measured with 64-bit pointers, which no narrower build exceeds. The class asserts that it fits.
inline constexpr int kRenderObjectMeshPoolElementBytes = 1696;

// A light: its node-listener part, cached world transform, key values, spot-texture handle and projection,
// group-name set and the renderer's view of it; measured with 64-bit pointers, which no narrower build
// exceeds. The class asserts that it fits.
inline constexpr int kLightInstancePoolElementBytes = 408;

// A navigation camera: its animation part, list links and object-data owner, its names, target, values,
// animation-or-chore and settings; measured with 64-bit pointers, which no narrower build exceeds. The
// class asserts that it fits.
inline constexpr int kNavCamPoolElementBytes = 576;

// A selectable: its two list links, the agent pointer, the box (six floats), the selection order and
// the two flags. The class asserts that it fits.
inline constexpr int kSelectablePoolElementBytes = static_cast<int>(3 * sizeof(void*) + 32);
