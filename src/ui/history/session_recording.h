#pragma once

#include <QObject>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/extended.h"
#include "engine/scene.h"
#include "history/recorder.h"
#include "history/replayer.h"
#include "history/session_history.h"
#include "ui/common/dialog_folders.h"
#include "ui/main/session.h"

namespace kelvarin {
class StepEngine;
}

namespace kelvarin::ui {

class PendingEdits;
class RunControl;
class UserDialogs;

/// A step of the session's history: the segment (one scene, from a new base to the next) and
/// the step count of that segment's clock.
struct HistoryPoint {
    std::size_t segment = 0;
    long long step = 0;
    bool operator==(const HistoryPoint&) const = default;
};

/// The last step of these segments; the first of all when there are none.
HistoryPoint EndOf(const std::vector<history::Segment>& segments);

/// The session's exact history, kept in memory from the start and bounded: the scene it began
/// with, every step (Cool on or off), every change made between two steps and every new scene,
/// each at the step it took effect. Going to a step shows the exact state of that step.
///
/// It listens, it does not steer: the steps are taken from the run's notice of each step, the
/// changes from the session's announcements (the scene compared with the history's own state,
/// so a change is recorded bit for bit whichever command made it). A run's bits and pace stay
/// as they are: a step costs it a comparison of the parameters and a count.
///
/// While an earlier step is shown, the later part is kept: Go and Single Step ask first whether
/// to drop it (ConfirmGoingOn), and so does a change made to the step shown; No leaves the
/// history whole (and takes the change back).
class SessionRecording : public QObject {
    Q_OBJECT

  public:
    SessionRecording(Session& session, RunControl& run, PendingEdits& edits, UserDialogs& dialogs,
                     std::size_t budgetBytes = history::DefaultSessionBudget);
    ~SessionRecording() override;

    /// The events so far, the steps not yet written among them.
    const history::SessionHistory& History();
    std::vector<history::Segment> Segments();
    /// The last step of the history: the state the session goes on from.
    HistoryPoint End();
    /// The step shown, when it is an earlier one than the end.
    std::optional<HistoryPoint> ShownEarlier() const {
        return shown_ ? std::optional<HistoryPoint>(shown_->point) : std::nullopt;
    }
    /// The step the window shows: an earlier one, or the end.
    HistoryPoint Current();
    /// The same, from the segments just read (Segments), which it does not read again.
    HistoryPoint Current(const std::vector<history::Segment>& segments) const;

    /// Shows the exact state at `point` in the session (the view, the listing, the boxes and
    /// the step counter follow). A run in progress stops first. Throws StepNotHeld for a step
    /// the history does not hold.
    void ShowStep(const HistoryPoint& point);
    /// View > Step Back: the state one step before the one shown; from the first step of a
    /// scene, the last step of the scene before it.
    void StepBackClick();
    /// Before the session steps on: true when it is at the end of its history, or when the user
    /// agrees to drop what comes after the earlier step shown (the history then goes on from
    /// there).
    bool ConfirmGoingOn();

    /// File > Save History...: the whole history to a .kvrh file.
    void SaveHistoryClick();
    /// File > Open History...: a .kvrh file read as the session's history, its last state shown.
    void OpenHistoryClick();

  signals:
    /// Something other than steps changed the history or the step shown.
    void Changed();

  private:
    /// An earlier step shown, with its state, which the history goes on from if agreed.
    struct ShownStep {
        HistoryPoint point;
        history::ReplayedState state;
    };

    void OnSessionChanged(Changes what);
    void OnStepCompleted();
    void StartScene();
    void RecordChanges(Changes what);
    void RecordParameters(const Scene& scene);
    void RecordTaons(const Scene& scene, const Scene& before);
    void RememberParameters(const Scene& scene);
    /// Stops a run in progress, committing what is typed first when asked: it is then a change
    /// of the step shown now.
    void StopRun(bool commitTyping);
    StepEngine& Engine();
    history::ReplayedState Replay(const HistoryPoint& point);
    /// Puts a replayed state into the session without it being taken for a change.
    void Apply(const history::ReplayedState& state);
    void DropLaterPart();
    bool AskToDropLaterPart();
    bool Recording() const;

    Session& session_;
    RunControl& run_;
    PendingEdits& edits_;
    UserDialogs& dialogs_;
    history::SessionHistory history_;
    history::Recorder recorder_;
    std::unique_ptr<StepEngine> engine_;
    /// The parameters as the history holds them, to tell a commit from its bits alone.
    std::array<Extended, ScalarParameterCount> parameters_{};
    /// The figure is shown: nothing to record until a scene returns, as a new one.
    bool paused_ = false;
    bool applying_ = false;
    /// The history came from a file: its keyframes are checked as it is replayed.
    bool opened_ = false;
    std::optional<ShownStep> shown_;
    /// What names the history in messages: "the session's history" or the file opened.
    std::string name_ = "the session's history";
    DialogFolders folders_;
};

}  // namespace kelvarin::ui
