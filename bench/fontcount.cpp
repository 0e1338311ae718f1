// Preloaded (LD_PRELOAD) into the floor and the start-up driver by bench.py to
// count what their fonts cost in calls rather than in time, which a shared
// machine makes noisy: fontconfig's matches and sorts, and the font engines,
// each of which Qt sets up with a match on a pattern that names its file.
// The probe reads the counts at the first paint through miv_bench_font_counts.

#include <atomic>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

namespace {

struct Counts
{
    std::atomic<int> matches{0};
    std::atomic<int> sorts{0};
    std::atomic<int> engines{0};
};

Counts& counts()
{
    static Counts shared;
    return shared;
}

template <typename F> F next(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

} // namespace

extern "C" {

__attribute__((visibility("default"))) void miv_bench_font_counts(int* matches, int* sorts, int* engines)
{
    *matches = counts().matches;
    *sorts = counts().sorts;
    *engines = counts().engines;
}

__attribute__((visibility("default"))) FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result)
{
    static const auto real = next<FcPattern* (*)(FcConfig*, FcPattern*, FcResult*)>("FcFontMatch");
    ++counts().matches;
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch)
        ++counts().engines;
    return real(config, pattern, result);
}

__attribute__((visibility("default"))) FcFontSet* FcFontSort(FcConfig* config, FcPattern* pattern, FcBool trim,
                                                             FcCharSet** csp, FcResult* result)
{
    static const auto real = next<FcFontSet* (*)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*)>("FcFontSort");
    ++counts().sorts;
    return real(config, pattern, trim, csp, result);
}

} // extern "C"
