// The speech codec's allocation calls, forwarded to the engine's codec hooks.
#include "foundation/LibraryHeap.h"

extern "C" {

void* cv_speex_alloc(int size) {
    return SpeexHookedAlloc(size);
}

void* cv_speex_realloc(void* ptr, int size) {
    return SpeexHookedRealloc(ptr, size);
}

void cv_speex_free(void* ptr) {
    SpeexHookedFree(ptr);
}

} // extern "C"
