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
