#include "history/session_history.h"

#include <algorithm>

namespace kelvarin::history {

namespace {

// The memory an event takes: the event itself, and the record that a base or a keyframe holds
// apart from it.
std::size_t MemoryOf(const Event& event) {
    const bool holdsRecord = std::holds_alternative<BaseEvent>(event.body) ||
                             std::holds_alternative<KeyframeEvent>(event.body);
    return sizeof(Event) + (holdsRecord ? storage::SceneRecordSize : 0);
}

// Steps that go on where the last steps event of the log ends, with the same Cool, join it.
bool JoinSteps(std::vector<Event>& events, const Event& event) {
    const auto* steps = std::get_if<StepsEvent>(&event.body);
    if (steps == nullptr || events.empty()) {
        return false;
    }
    auto* last = std::get_if<StepsEvent>(&events.back().body);
    if (last == nullptr || last->cool != steps->cool ||
        events.back().step + last->count != event.step) {
        return false;
    }
    last->count += steps->count;
    return true;
}

}  // namespace

SessionHistory::SessionHistory(std::size_t budgetBytes) : budget_(budgetBytes) {
    log_.build = ThisBuild();
}

void SessionHistory::Append(const Event& event) {
    if (JoinSteps(log_.events, event)) {
        return;
    }
    log_.events.push_back(event);
    bytes_ += MemoryOf(event);
    if (bytes_ > budget_) {
        Thin();
    }
}

void SessionHistory::Thin() {
    // Every second keyframe of each segment goes, and the steps around it join again; repeated
    // while the budget is exceeded and a keyframe is left to drop.
    bool dropped = true;
    while (bytes_ > budget_ && dropped) {
        dropped = false;
        std::vector<Event> kept;
        kept.reserve(log_.events.size());
        bool dropNext = false;
        for (const Event& event : log_.events) {
            if (std::holds_alternative<BaseEvent>(event.body)) {
                dropNext = false;
            } else if (std::holds_alternative<KeyframeEvent>(event.body)) {
                dropNext = !dropNext;
                if (!dropNext) {
                    bytes_ -= MemoryOf(event);
                    dropped = true;
                    continue;
                }
            }
            if (JoinSteps(kept, event)) {
                bytes_ -= MemoryOf(event);
                continue;
            }
            kept.push_back(event);
        }
        log_.events = std::move(kept);
        if (dropped) {
            keyframeFactor_ *= 2;
        }
    }
}

void SessionHistory::DropAfter(std::size_t segment, long long step) {
    const std::vector<Segment> segments = Segments(log_.events);
    const Segment& range = segments.at(segment);
    std::size_t end = range.first + 1;
    while (end < range.end && log_.events[end].step <= step) {
        Event& event = log_.events[end];
        if (auto* steps = std::get_if<StepsEvent>(&event.body)) {
            if (event.step == step) {
                break;
            }
            if (event.step + steps->count > step) {
                steps->count = step - event.step;
                ++end;
                break;
            }
        }
        ++end;
    }
    for (std::size_t n = end; n < log_.events.size(); ++n) {
        bytes_ -= MemoryOf(log_.events[n]);
    }
    log_.events.erase(log_.events.begin() + static_cast<std::ptrdiff_t>(end), log_.events.end());
}

void SessionHistory::Replace(EventLog log) {
    log_ = std::move(log);
    bytes_ = 0;
    for (const Event& event : log_.events) {
        bytes_ += MemoryOf(event);
    }
    keyframeFactor_ = 1;
    Thin();
}

void SessionHistory::Clear() {
    log_.events.clear();
    bytes_ = 0;
    keyframeFactor_ = 1;
}

}  // namespace kelvarin::history
