// The batches' first stages eight lanes at a time with AVX-512 F, DQ and VL (vector_first_stage.h).

#include <immintrin.h>

#include <utility>

#include "xmath/paths.h"
#include "xmath/vector_first_stage.h"

namespace kelvarin::xmath::paths {
namespace {

// Each of 8 bits twice, for the two 64-bit halves of a lane's 16 bytes.
unsigned Doubled(unsigned bits) {
    bits = (bits | (bits << 4)) & 0x0F0Fu;
    bits = (bits | (bits << 2)) & 0x3333u;
    bits = (bits | (bits << 1)) & 0x5555u;
    return bits * 3;
}

struct Avx512 {
    static constexpr bool kSideBySide = true;
    static constexpr int kWidth = 8;
    using D = double __attribute__((vector_size(64)));
    using U = unsigned long __attribute__((vector_size(64)));
    // What the compiler's comparisons give (GCC and Clang differ in the element type).
    using I = decltype(std::declval<U>() < std::declval<U>());

    // Each operation rounds to nearest by its own encoding and raises no flag (suppress all
    // exceptions), whatever MXCSR says: the caller need not touch it.
    static constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    // (The masked forms throughout: GCC 12 warns of the undefined source the plain ones pass.)
    [[gnu::always_inline]] static D Add(D a, D b) {
        return _mm512_mask_add_round_pd(a, 0xFF, a, b, kNearest);
    }
    [[gnu::always_inline]] static D Sub(D a, D b) {
        return _mm512_mask_sub_round_pd(a, 0xFF, a, b, kNearest);
    }
    [[gnu::always_inline]] static D Mul(D a, D b) {
        return _mm512_mask_mul_round_pd(a, 0xFF, a, b, kNearest);
    }
    [[gnu::always_inline]] static D Fma(D a, D b, D c) {
        return _mm512_mask_fmadd_round_pd(a, 0xFF, b, c, kNearest);
    }
    [[gnu::always_inline]] static D Floor(D a) {
        return _mm512_mask_roundscale_pd(a, 0xFF, a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    }
    [[gnu::always_inline]] static D GatherPair(const double* base, I index, int offset) {
        return _mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF,
                                        reinterpret_cast<__m512i>(index << 1), base + offset, 8);
    }
    [[gnu::always_inline]] static D GatherQuad(const double* base, I index, int offset) {
        return _mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF,
                                        reinterpret_cast<__m512i>(index << 2), base + offset, 8);
    }
    // As Avx2::Load, eight lanes.
    [[gnu::always_inline]] static void Load(const long double* x, int n, U& m, U& se) {
        const unsigned halves = (1u << (2 * n)) - 1;
        const __m512i first = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(halves), x);
        const __m512i second = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(halves >> 8), x + 4);
        m = reinterpret_cast<U>(
            _mm512_permutex2var_epi64(first, _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), second));
        se = reinterpret_cast<U>(_mm512_permutex2var_epi64(
                 first, _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1), second)) &
             0xFFFF;  // the padding above, whatever was left there, cleared
    }
    [[gnu::always_inline]] static unsigned Store(long double* out, int, U significand, U field,
                                                 I decided) {
        const __m512i s = reinterpret_cast<__m512i>(significand);
        const __m512i f = reinterpret_cast<__m512i>(field & 0xFFFF);
        const unsigned lanes = _mm512_movepi64_mask(reinterpret_cast<__m512i>(decided));
        const unsigned halves = Doubled(lanes);
        _mm512_mask_storeu_epi64(
            out, static_cast<__mmask8>(halves),
            _mm512_permutex2var_epi64(s, _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), f));
        _mm512_mask_storeu_epi64(
            out + 4, static_cast<__mmask8>(halves >> 8),
            _mm512_permutex2var_epi64(s, _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4), f));
        return lanes;
    }
};

}  // namespace

unsigned ExpLanesAvx512(const long double* x, long double* result, int n) {
    return vector_stage::RunWide<Avx512, vector_stage::ExpLanes>(x, result, n);
}

unsigned LnLanesAvx512(const long double* x, long double* result, int n) {
    return vector_stage::RunWide<Avx512, vector_stage::LnLanes>(x, result, n);
}

}  // namespace kelvarin::xmath::paths
