/*
 * Calls the functions that write, read, clear and compare taon values and checks each result by
 * its bits. One table, Arrays, pairs each of fifteen slot arrays with the TaonMotion field it
 * should mirror, and two tests walk it: they fill the arrays with sentinel values, make one call,
 * and then tell from the table which entries must have changed. A new slot array is covered once
 * it has a row there. The parameter test stands apart and changes one field at a time.
 */
#include "engine/scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_support.h"

namespace kelvarin {
namespace {

using testing::FromBytes;

// Which value of the set taon each array of its slot must hold afterwards. The sentinel marks an
// array the setter must leave alone.
constexpr Extended Sentinel = -77.5L;
// Pointers to members let one loop reach the same slot in each array and the matching field of the
// taon that was set.
struct ArrayAfterSet {
    const char* name;
    SlotArray<Extended> Scene::*array;
    Extended TaonMotion::*follows;  // with ShownPosition::Follow
    Extended TaonMotion::*keeping;  // with ShownPosition::Keep; null: the sentinel stays
};
const ArrayAfterSet Arrays[] = {
    {"X", &Scene::X, &TaonMotion::x, &TaonMotion::x},
    {"Y", &Scene::Y, &TaonMotion::y, &TaonMotion::y},
    {"Z", &Scene::Z, &TaonMotion::z, &TaonMotion::z},
    {"V", &Scene::V, &TaonMotion::v, &TaonMotion::v},
    {"U", &Scene::U, &TaonMotion::u, &TaonMotion::u},
    {"W", &Scene::W, &TaonMotion::w, &TaonMotion::w},
    {"NextX", &Scene::NextX, &TaonMotion::x, &TaonMotion::x},
    {"NextY", &Scene::NextY, &TaonMotion::y, &TaonMotion::y},
    {"NextZ", &Scene::NextZ, &TaonMotion::z, &TaonMotion::z},
    {"NextV", &Scene::NextV, &TaonMotion::v, &TaonMotion::v},
    {"NextU", &Scene::NextU, &TaonMotion::u, &TaonMotion::u},
    {"NextW", &Scene::NextW, &TaonMotion::w, &TaonMotion::w},
    {"ShownX", &Scene::ShownX, &TaonMotion::x, nullptr},
    {"ShownY", &Scene::ShownY, &TaonMotion::y, nullptr},
    {"ShownZ", &Scene::ShownZ, &TaonMotion::z, nullptr},
};

// 4e-4000L lies below the range of double, so a value passed through double on its way would come
// out as 0 and fail the comparison.
TEST(SetTaonTest, SetsEveryCopyOfTheSlotWithItsOwnValueAndNothingElse) {
    // Six distinct values, one a signalling NaN whose bits a register load would change.
    const TaonMotion motion{1.25L,    -2.5L,  FromBytes(0xA000000000000001ULL, 0x7FFF),
                            4e-4000L, -5.75L, 6e300L};
    for (const ShownPosition shown : {ShownPosition::Follow, ShownPosition::Keep}) {
        Scene s;
        for (const ArrayAfterSet& a : Arrays) {
            for (int i = 1; i <= MaxTaons; ++i) {
                (s.*a.array)[i] = Sentinel;
            }
        }
        SetTaon(s, 42, motion, shown);
        for (const ArrayAfterSet& a : Arrays) {
            const Extended TaonMotion::*expected =
                shown == ShownPosition::Follow ? a.follows : a.keeping;
            // A pointer to member is null only for nullptr; the one to x tests true even if x sits
            // at offset 0. So the sentinel is expected just for the Shown arrays under Keep.
            EXPECT_TRUE(SameBits((s.*a.array)[42], expected ? motion.*expected : Sentinel))
                << a.name << (shown == ShownPosition::Follow ? " following" : " keeping");
            EXPECT_TRUE(SameBits((s.*a.array)[41], Sentinel)) << a.name << " of the slot before";
            EXPECT_TRUE(SameBits((s.*a.array)[43], Sentinel)) << a.name << " of the slot after";
        }
        EXPECT_FALSE(s.IsPresent(42));  // presence is its own business

        // Under Keep the Shown arrays still hold the sentinel, so a position read from them would
        // give -77.5 and fail here.
        const TaonMotion read = TaonAt(s, 42);
        for (Extended TaonMotion::*field : {&TaonMotion::x, &TaonMotion::y, &TaonMotion::z,
                                            &TaonMotion::v, &TaonMotion::u, &TaonMotion::w}) {
            EXPECT_TRUE(SameBits(read.*field, motion.*field));
        }
    }
}

TEST(ZeroVelocitiesTest, ClearsBothCopiesOfEveryVelocityAndNothingElse) {
    Scene s;
    // Each slot gets its own value, such as -84.5 in slot 7, so a value moved between slots shows.
    for (const ArrayAfterSet& a : Arrays) {
        for (int i = 1; i <= MaxTaons; ++i) {
            (s.*a.array)[i] = Sentinel - i;
        }
    }
    // One slot is present and the others are not; velocities must be cleared in both kinds.
    s.Present[7] = 1;
    ZeroVelocities(s);
    for (const ArrayAfterSet& a : Arrays) {
        // V and NextV both follow TaonMotion::v, so this picks both copies: six of the fifteen
        // rows.
        const bool velocity = a.follows == &TaonMotion::v || a.follows == &TaonMotion::u ||
                              a.follows == &TaonMotion::w;
        for (int i = 1; i <= MaxTaons; ++i) {
            EXPECT_TRUE(SameBits((s.*a.array)[i], velocity ? 0.0L : Sentinel - i))
                << a.name << " of slot " << i;
        }
    }
}

TEST(SameParametersTest, ComparesTheBitsOfAllSix) {
    const GroupParameters p{1, 2.718L, 5, 10, 20, 30};
    EXPECT_TRUE(SameParameters(p, p));
    for (Extended GroupParameters::*field :
         {&GroupParameters::A, &GroupParameters::B, &GroupParameters::C, &GroupParameters::D,
          &GroupParameters::F, &GroupParameters::G}) {
        GroupParameters other = p;
        // The six values lie below 100, so this moves the field up by a single unit in the last
        // place, the smallest difference there is.
        other.*field = std::nextafter(p.*field, 100.0L);
        EXPECT_FALSE(SameParameters(p, other));
    }
    // Bits, not values: −0 is not +0, and a NaN is itself.
    GroupParameters zero = p, negativeZero = p, nan = p;
    zero.A = 0.0L;
    negativeZero.A = -0.0L;
    nan.A = FromBytes(0xC000000000000000ULL, 0x7FFF);
    EXPECT_FALSE(SameParameters(zero, negativeZero));
    EXPECT_TRUE(SameParameters(nan, nan));
}

}  // namespace
}  // namespace kelvarin
