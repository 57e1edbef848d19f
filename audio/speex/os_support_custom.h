/* The speech codec's memory and diagnostics as the engine wants them: every allocation goes through
   the engine's codec hooks (SpeexForwarding.cpp), and the codec writes nothing to the terminal. */
#ifndef CV_SPEEX_OS_SUPPORT_CUSTOM_H
#define CV_SPEEX_OS_SUPPORT_CUSTOM_H

void* cv_speex_alloc(int size);
void* cv_speex_realloc(void* ptr, int size);
void cv_speex_free(void* ptr);

#define OVERRIDE_SPEEX_ALLOC
static inline void* speex_alloc(int size) {
    return cv_speex_alloc(size);
}
#define OVERRIDE_SPEEX_ALLOC_SCRATCH
static inline void* speex_alloc_scratch(int size) {
    return cv_speex_alloc(size);
}
#define OVERRIDE_SPEEX_REALLOC
static inline void* speex_realloc(void* ptr, int size) {
    return cv_speex_realloc(ptr, size);
}
#define OVERRIDE_SPEEX_FREE
static inline void speex_free(void* ptr) {
    cv_speex_free(ptr);
}
#define OVERRIDE_SPEEX_FREE_SCRATCH
static inline void speex_free_scratch(void* ptr) {
    cv_speex_free(ptr);
}

/* A damaged packet is the caller's to report, once, with the file's name. */
#define OVERRIDE_SPEEX_WARNING
static inline void speex_warning(const char* str) {
    (void)str;
}
#define OVERRIDE_SPEEX_WARNING_INT
static inline void speex_warning_int(const char* str, int val) {
    (void)str;
    (void)val;
}
#define OVERRIDE_SPEEX_NOTIFY
static inline void speex_notify(const char* str) {
    (void)str;
}

#endif
