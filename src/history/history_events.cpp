/*
 * Compares history events, applies them to a scene and its clock, and divides a log into segments.
 * Each event body is a variant alternative, and the visitors in SameEvent and ApplyChange choose
 * by its type at compile time. Whole-scene bodies keep their record in a HeldRecord, which shares
 * storage between copies until one is written. Taking the steps themselves is left to the caller,
 * which moves the clock with AdvanceClock.
 */
#include "history/history_events.h"

#include <cstring>
#include <type_traits>

namespace kelvarin::history {

// A holder without a record reads as this one shared zero record, so default construction
// allocates nothing.
const storage::SceneRecord& HeldRecord::Get() const {
    static const storage::SceneRecord zero{};
    return record_ ? *record_ : zero;
}

// Any non-const access ends up here, even one that only reads, and copies a shared record; read
// through a const holder to avoid that.
storage::SceneRecord& HeldRecord::Own() {
    if (!record_ || record_.use_count() > 1) {
        record_ = std::make_shared<storage::SceneRecord>(Get());
    }
    return *record_;
}

bool SameClock(const Clock& a, const Clock& b) {
    return a.steps == b.steps && SameBits(a.time, b.time);
}

// Bits rather than ==, which would take +0 and -0 as equal and a NaN as different from itself.
bool SameMotion(const TaonMotion& a, const TaonMotion& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.v, b.v) &&
           SameBits(a.u, b.u) && SameBits(a.w, b.w);
}

bool SameTaon(const Scene& a, const Scene& b, int slot) {
    return a.Present[slot] == b.Present[slot] && SameMotion(TaonAt(a, slot), TaonAt(b, slot));
}

namespace {

template <typename Whole>
bool SameWhole(const Whole& a, const Whole& b) {
    return SameClock(a.clock, b.clock) && a.record == b.record;
}

}  // namespace

bool SameEvent(const Event& a, const Event& b) {
    if (a.step != b.step || a.body.index() != b.body.index()) {
        return false;
    }
    return std::visit(
        [&b](const auto& first) {
            using Body = std::decay_t<decltype(first)>;
            // The index check above guarantees that b holds the same alternative, so this get
            // can't throw.
            const Body& second = std::get<Body>(b.body);
            if constexpr (std::is_same_v<Body, BaseEvent> || std::is_same_v<Body, KeyframeEvent>) {
                return SameWhole(first, second);
            } else if constexpr (std::is_same_v<Body, StepsEvent>) {
                return first.count == second.count && first.cool == second.cool;
            } else if constexpr (std::is_same_v<Body, ParameterEvent>) {
                return first.index == second.index && SameBits(first.value, second.value);
            } else if constexpr (std::is_same_v<Body, TaonEvent>) {
                return first.slot == second.slot && first.present == second.present &&
                       SameMotion(first.motion, second.motion);
            } else {
                // Reached by ZeroVelocitiesEvent, which has no data. A new event type with fields
                // needs its own branch, or any two at the same step would compare equal.
                return true;
            }
        },
        a.body);
}

void ApplyChange(const Event& event, Scene& scene, Clock& clock) {
    std::visit(
        [&](const auto& body) {
            using Body = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<Body, BaseEvent> || std::is_same_v<Body, KeyframeEvent>) {
                storage::UnpackSceneRecord(body.record, scene);
                clock.steps = body.clock.steps;
                CopyBits(body.clock.time, clock.time);
            } else if constexpr (std::is_same_v<Body, ParameterEvent>) {
                // The index is used unchecked, as is the slot below, so both must already be in
                // range.
                CopyBits(body.value,
                         *ScalarParameters(scene)[static_cast<std::size_t>(body.index)]);
            } else if constexpr (std::is_same_v<Body, TaonEvent>) {
                scene.Present[body.slot] = body.present;
                SetTaon(scene, body.slot, body.motion);
            } else if constexpr (std::is_same_v<Body, ZeroVelocitiesEvent>) {
                ZeroVelocities(scene);
            }
        },
        event.body);
}

// The time is summed step by step because DT can change between steps, and a product of count and
// DT could round differently.
void AdvanceClock(Clock& clock, const Scene& sceneBeforeStep) {
    ++clock.steps;
    clock.time += sceneBeforeStep.DT;
}

// A base at step 0, 10 steps, a parameter at step 10, 5 more steps and a base at step 15 give two
// segments: events [0, 4) with steps 0 to 15, and [4, 5) with step 15 alone.
std::vector<Segment> Segments(const std::vector<Event>& events) {
    std::vector<Segment> segments;
    for (std::size_t n = 0; n < events.size(); ++n) {
        const Event& event = events[n];
        if (std::holds_alternative<BaseEvent>(event.body)) {
            if (!segments.empty()) {
                segments.back().end = n;
            }
            segments.push_back({n, n + 1, event.step, event.step});
            continue;
        }
        if (segments.empty()) {
            return {};
        }
        Segment& segment = segments.back();
        segment.end = n + 1;
        if (const auto* steps = std::get_if<StepsEvent>(&event.body)) {
            segment.lastStep = event.step + steps->count;
        }
    }
    return segments;
}

std::string ThisBuild() {
#ifdef KELVARIN_VERSION_TEXT
    std::string build = "Kelvarin " KELVARIN_VERSION_TEXT;
#else
    std::string build = "Kelvarin";
#endif
#if defined(__clang__)
    // Clang is tested first because it usually defines __GNUC__ too.
    build += ", clang " __clang_version__;
#elif defined(__GNUC__)
    build += ", gcc " __VERSION__;
#endif
#if defined(__x86_64__)
    build += ", x86-64";
#endif
    return build;
}

}  // namespace kelvarin::history
