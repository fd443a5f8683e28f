#pragma once

// Writing a history as it happens and reading it back.

#include <string>

#include "history/event_sink.h"
#include "history/history_events.h"

namespace kelvarin::history {

/// Appends the events of a session to a .kvrh file as they happen. Each event reaches the file
/// whole (one write) before Append returns, so a killed process leaves every event before the
/// one being written; the file is never rewritten.
class HistoryFileWriter : public EventSink {
  public:
    /// Creates the file anew (a new file renamed over an old one of that name, the link
    /// followed) holding the header and the writer frame. Throws FileErrorIn.
    explicit HistoryFileWriter(const std::string& path, const std::string& build = ThisBuild());
    ~HistoryFileWriter() override;
    HistoryFileWriter(const HistoryFileWriter&) = delete;
    HistoryFileWriter& operator=(const HistoryFileWriter&) = delete;

    /// Appends one event. Throws FileErrorIn (the path, "Disk full" and the like); the file then
    /// keeps the events before it, and later events are refused too.
    void Append(const Event& event) override;

    /// Flushes the file to the disk and closes it; later appends are refused. Throws FileErrorIn.
    void Close();

    const std::string& path() const { return path_; }

  private:
    void WriteAll(const std::vector<unsigned char>& bytes);

    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
};

/// Writes a whole log as a new history file, atomically (Save History). Throws FileErrorIn.
void WriteHistoryFile(const std::string& path, const EventLog& log);

/// Reads a whole history file. A cut-off end is dropped quietly (the log holds what is whole).
/// Throws FileErrorIn when it cannot be opened or read (the user's message), NotAHistory for a
/// file that is not a history, HistoryError for another version or a damaged frame, each
/// message naming the file.
EventLog ReadHistoryFile(const std::string& path);

}  // namespace kelvarin::history
