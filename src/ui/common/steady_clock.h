#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>

namespace kelvarin::ui {

/// A clock that never goes back, for the window's parts that pace or time what they do; tests
/// give them a clock of their own, which moves only when the test says.
using Clock = std::function<qint64()>;

inline qint64 SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline qint64 SteadyNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kelvarin::ui
