#pragma once
// KR7_SIMD_CLONES before a function's definition makes two copies of it on
// x86-64, the plain one and one for AVX2, and picks one at load time by the
// processor. The AVX2 copy does the same operations on wider vectors (no
// fused multiply-add), so both give the same results to the bit. Not in
// the TSan and fuzz builds, which define KR7_NO_TARGET_CLONES: they cannot
// run the load-time resolver.

#if defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES)
#define KR7_SIMD_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KR7_SIMD_CLONES
#endif

#if defined(__GNUC__) && defined(__x86_64__) && !defined(KR7_NO_TARGET_CLONES)
// Whether the processor runs AVX2 (asked once), for the hand-written AVX2
// paths that sit beside a plain one.
inline bool cpu_has_avx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif
