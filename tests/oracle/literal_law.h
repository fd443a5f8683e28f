#pragma once

// The literal law (engine/literal_law.h) for the tests and the benchmarks: every force component
// computed on its own in the written order, the length constants on every call, and the step as
// written. Slow on purpose; the step engine must agree with it bit for bit.
//
// Written for any source of Ln and Exp: the tests use the program's own correctly rounded
// ones; the benchmarks also time it with the C library's, as the speed the engine started from.

#include <cmath>

#include "engine/literal_law.h"
#include "engine/scene.h"
#include "engine/step_update.h"
#include "xmath/correctly_rounded.h"

namespace kelvarin::oracle {

/// The program's own logarithm and exponential, those the engine uses.
struct CorrectlyRoundedMath {
    static Extended Ln(Extended x) { return kelvarin::Ln(x); }
    static Extended Exp(Extended x) { return kelvarin::Exp(x); }
};

/// An extended value whose Ln and Exp are Math's; the literal law evaluates on it.
template <typename Math>
class MathNumber {
  public:
    MathNumber() = default;
    // Implicit: constants and plain values enter the law unchanged.
    MathNumber(Extended value) : value_(value) {}  // NOLINT
    Extended value() const { return value_; }

    friend MathNumber operator+(MathNumber a, MathNumber b) { return a.value_ + b.value_; }
    friend MathNumber operator-(MathNumber a, MathNumber b) { return a.value_ - b.value_; }
    friend MathNumber operator*(MathNumber a, MathNumber b) { return a.value_ * b.value_; }
    friend MathNumber operator/(MathNumber a, MathNumber b) { return a.value_ / b.value_; }
    friend MathNumber operator-(MathNumber a) { return -a.value_; }
    friend MathNumber Ln(MathNumber a) { return Math::Ln(a.value_); }
    friend MathNumber Exp(MathNumber a) { return Math::Exp(a.value_); }
    friend MathNumber Sqrt(MathNumber a) { return sqrtl(a.value_); }

  private:
    Extended value_ = 0;
};

enum class Component { X, Y, Z };

template <typename Math>
Extended LiteralForce(const Scene& s, int i, Component c) {
    const law::Axis axis =
        c == Component::X ? law::Axis::X : (c == Component::Y ? law::Axis::Y : law::Axis::Z);
    return law::ForceComponent<MathNumber<Math>>(s, i, axis).value();
}

/// One step as written: integration pass, then copy pass. Floating-point flags are not tested.
template <typename Math>
void LiteralAdvanceStep(Scene& s, Extended coolFactor) {
    step::AdvancedTaons advanced;
    law::LiteralStep<MathNumber<Math>>(s, coolFactor, advanced);
    step::Commit(s, advanced);
}

inline Extended LiteralForceX(const Scene& s, int i) {
    return LiteralForce<CorrectlyRoundedMath>(s, i, Component::X);
}
inline Extended LiteralForceY(const Scene& s, int i) {
    return LiteralForce<CorrectlyRoundedMath>(s, i, Component::Y);
}
inline Extended LiteralForceZ(const Scene& s, int i) {
    return LiteralForce<CorrectlyRoundedMath>(s, i, Component::Z);
}
inline void LiteralAdvanceStep(Scene& s, Extended coolFactor) {
    LiteralAdvanceStep<CorrectlyRoundedMath>(s, coolFactor);
}

}  // namespace kelvarin::oracle
