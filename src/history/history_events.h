#pragma once

// The events of an exact history: the starting scene and every change to the physics, each
// with the step count at which it took effect. Replaying them reproduces every state of a
// session bit for bit, because every step gives the same bits on every machine.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/errors.h"
#include "engine/extended.h"
#include "engine/scene.h"
#include "storage/scene_record.h"

namespace kelvarin::history {

/// A scene's clock: the steps it has taken and the simulated time, which each step advances by
/// the DT that step used.
struct Clock {
    long long steps = 0;
    Extended time = 0;
};

/// Whether two clocks have the same step count and the same time bits.
bool SameClock(const Clock& a, const Clock& b);

/// Whether two motions hold the same bits in every position and velocity.
bool SameMotion(const TaonMotion& a, const TaonMotion& b);

/// Whether slot `slot` of the two scenes has the same presence and the same motion bits.
bool SameTaon(const Scene& a, const Scene& b, int slot);

/// A scene record kept apart from the event that holds it, with the record's value semantics:
/// held in place, each event of a list would take a record's 6296 bytes, and most events are a
/// few dozen bytes of steps or one parameter. Copies share the record until one is written, so
/// a list that grows or is thinned moves records without copying them.
class HeldRecord {
  public:
    HeldRecord() = default;  // every byte 0
    // Implicit both ways, so an event's record reads and writes as the record it holds.
    HeldRecord(const storage::SceneRecord& record)
        : record_(std::make_shared<storage::SceneRecord>(record)) {}
    HeldRecord& operator=(const storage::SceneRecord& record) {
        record_ = std::make_shared<storage::SceneRecord>(record);
        return *this;
    }

    operator const storage::SceneRecord&() const { return Get(); }
    operator storage::SceneRecord&() { return Own(); }
    unsigned char* data() { return Own().data(); }
    const unsigned char* data() const { return Get().data(); }
    static constexpr std::size_t size() { return storage::SceneRecordSize; }
    unsigned char& operator[](std::size_t n) { return Own()[n]; }
    unsigned char operator[](std::size_t n) const { return Get()[n]; }
    bool operator==(const HeldRecord& other) const { return Get() == other.Get(); }

  private:
    const storage::SceneRecord& Get() const;
    // The record this one alone holds, copied first when another shares it.
    storage::SceneRecord& Own();

    std::shared_ptr<storage::SceneRecord> record_;
};

/// A new base: the whole scene and its clock, starting a segment (the first one, a scene
/// opened, an editor's OK, the Taons command). `record` is the scene file's record.
struct BaseEvent {
    Clock clock;
    HeldRecord record;
};

/// The state as it stands after the steps so far: the whole record and the clock. Only a
/// shortcut for seeking and a check for replay; dropping one loses no state.
struct KeyframeEvent {
    Clock clock;
    HeldRecord record;
};

/// `count` steps taken one after the other from the event's step on, with Cool on or off.
struct StepsEvent {
    long long count = 0;
    bool cool = false;
};

/// DT (index 0) or one group parameter (1..18: A1..G1, A2..G2, A3..G3, as ScalarParameters
/// orders them) set to these exact bits.
struct ParameterEvent {
    int index = 0;
    Extended value = 0;
};

/// Slot `slot` (1..100) given this presence byte, position and velocity (SetTaon).
struct TaonEvent {
    int slot = 1;
    std::uint8_t present = 0;
    TaonMotion motion;
};

/// Every velocity set to +0 (ZeroVelocities).
struct ZeroVelocitiesEvent {};

using EventBody = std::variant<BaseEvent, KeyframeEvent, StepsEvent, ParameterEvent, TaonEvent,
                               ZeroVelocitiesEvent>;

/// One event and the step count of the scene's clock when it took effect: for a base, the step
/// count of its clock; for steps, the count before the first of them.
struct Event {
    long long step = 0;
    EventBody body;
};

/// Whether two events are the same, bit for bit.
bool SameEvent(const Event& a, const Event& b);

/// Applies one event to a scene and its clock as the live session did: a base or a keyframe
/// replaces the state (current, next-step and shown values) and the clock; a parameter or taon
/// event sets it exactly; steps are not taken here (see Replayer), only counted by callers.
void ApplyChange(const Event& event, Scene& scene, Clock& clock);

/// The clock a step leaves: one more step, the time advanced by the DT it used.
void AdvanceClock(Clock& clock, const Scene& sceneBeforeStep);

/// The events of one history in order and the build that wrote them.
struct EventLog {
    std::string build;
    std::vector<Event> events;
};

/// A stretch of a history from one base to the next: events [first, end) of the log, which
/// hold the states from step `firstStep` to `lastStep` of the segment's clock.
struct Segment {
    std::size_t first = 0;
    std::size_t end = 0;
    long long firstStep = 0;
    long long lastStep = 0;
};

/// The segments of a log. A log whose first event is not a base has none (every history
/// written starts with one).
std::vector<Segment> Segments(const std::vector<Event>& events);

/// A history that cannot be used: not a history, damaged, another version, a step it does not
/// hold, a replay that differs from its keyframe. The message names the file and what is wrong.
class HistoryError : public KelvarinError {
  public:
    using KelvarinError::KelvarinError;
};

/// A history file that cannot be read at all or is not a history (the message says which).
class NotAHistory : public HistoryError {
  public:
    using HistoryError::HistoryError;
};

/// A step that a history does not hold; the message says up to which step it holds.
class StepNotHeld : public HistoryError {
  public:
    using HistoryError::HistoryError;
};

/// A replay that reached a keyframe and found another state: another build, a changed law or a
/// damaged file. The message names the step and the two builds.
class ReplayDiverged : public HistoryError {
  public:
    using HistoryError::HistoryError;
};

/// Words naming the build that runs: program version, compiler and machine, as a history file
/// records its writer.
std::string ThisBuild();

}  // namespace kelvarin::history
