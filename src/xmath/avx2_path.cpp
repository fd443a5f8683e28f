// The batches' first stages four lanes at a time with AVX2 and FMA (vector_first_stage.h).

#include <immintrin.h>

#include <utility>

#include "xmath/paths.h"
#include "xmath/vector_first_stage.h"

namespace kelvarin::xmath::paths {
namespace {

struct Avx2 {
    static constexpr bool kSideBySide = false;
    static constexpr int kWidth = 4;
    using D = double __attribute__((vector_size(32)));
    using U = unsigned long __attribute__((vector_size(32)));
    // What the compiler's comparisons give (GCC and Clang differ in the element type).
    using I = decltype(std::declval<U>() < std::declval<U>());

    // Rounded as MXCSR says: the caller sets it to nearest and puts the flags back.
    [[gnu::always_inline]] static D Add(D a, D b) { return a + b; }
    [[gnu::always_inline]] static D Sub(D a, D b) { return a - b; }
    [[gnu::always_inline]] static D Mul(D a, D b) { return a * b; }
    [[gnu::always_inline]] static D Fma(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
    [[gnu::always_inline]] static D Floor(D a) { return _mm256_floor_pd(a); }
    [[gnu::always_inline]] static D GatherPair(const double* base, I index, int offset) {
        return _mm256_i64gather_pd(base + offset, reinterpret_cast<__m256i>(index << 1), 8);
    }
    [[gnu::always_inline]] static D GatherQuad(const double* base, I index, int offset) {
        return _mm256_i64gather_pd(base + offset, reinterpret_cast<__m256i>(index << 2), 8);
    }
    // Lanes 0..n) as significands and sign-exponent fields; lanes past n read as zero. Each
    // number is 16 bytes: its significand, then its sign and exponent in the next 8.
    [[gnu::always_inline]] static void Load(const long double* x, int n, U& m, U& se) {
        const __m256i lanes = _mm256_set_epi64x(1, 1, 0, 0);
        const __m256i count = _mm256_set1_epi64x(n);
        const __m256i first = _mm256_maskload_epi64(reinterpret_cast<const long long*>(x),
                                                    _mm256_cmpgt_epi64(count, lanes));
        const __m256i second = _mm256_maskload_epi64(
            reinterpret_cast<const long long*>(x + 2),
            _mm256_cmpgt_epi64(count, _mm256_add_epi64(lanes, _mm256_set1_epi64x(2))));
        // (m0, m2, m1, m3) and the fields alike, then in order.
        m = reinterpret_cast<U>(
            _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(first, second), 0xD8));
        // The 6 bytes above the sign and exponent are padding, whatever was left there.
        se = reinterpret_cast<U>(
                 _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(first, second), 0xD8)) &
             0xFFFF;
    }
    // Stores the decided lanes, significand and fields with zero padding, and returns them as bits.
    [[gnu::always_inline]] static unsigned Store(long double* out, int, U significand, U field,
                                                 I decided) {
        const __m256i s = _mm256_permute4x64_epi64(reinterpret_cast<__m256i>(significand), 0xD8);
        const __m256i f = _mm256_permute4x64_epi64(reinterpret_cast<__m256i>(field & 0xFFFF), 0xD8);
        const __m256i d = reinterpret_cast<__m256i>(decided);
        _mm256_maskstore_epi64(reinterpret_cast<long long*>(out), _mm256_permute4x64_epi64(d, 0x50),
                               _mm256_unpacklo_epi64(s, f));
        _mm256_maskstore_epi64(reinterpret_cast<long long*>(out + 2),
                               _mm256_permute4x64_epi64(d, 0xFA), _mm256_unpackhi_epi64(s, f));
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(d)));
    }
};

}  // namespace

unsigned ExpLanesAvx2(const long double* x, long double* result, int n) {
    return vector_stage::RunWide<Avx2, vector_stage::ExpLanes>(x, result, n);
}

unsigned LnLanesAvx2(const long double* x, long double* result, int n) {
    return vector_stage::RunWide<Avx2, vector_stage::LnLanes>(x, result, n);
}

}  // namespace kelvarin::xmath::paths
