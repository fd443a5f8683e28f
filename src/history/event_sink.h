#pragma once

#include "history/history_events.h"

namespace kelvarin::history {

/// Where a recorder puts the events: a file (HistoryFileWriter) or memory (SessionHistory).
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void Append(const Event& event) = 0;
    /// How many times farther apart than asked the recorder spaces keyframes: a sink short of
    /// room asks for fewer.
    virtual long long KeyframeFactor() const { return 1; }
};

}  // namespace kelvarin::history
