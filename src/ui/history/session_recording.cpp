/*
 * Turns the session's announcements and the run's step notices into a history of events, and puts
 * replayed states of that history back into the session. The recorder may still hold steps, so
 * History and Replay flush it before reading. While shown_ is empty the session stands at the
 * history's end; while it is set, an earlier step is shown, and recording a step or an edit first
 * cuts off the later part. applying_ marks the changes made here to the session, which
 * OnSessionChanged ignores. parameters_ mirrors the history's parameters, so StartScene,
 * DropLaterPart and OpenHistoryClick copy them anew.
 */
#include "ui/history/session_recording.h"

#include <QScopedValueRollback>

#include "engine/step_engine.h"
#include "history/history_events.h"
#include "history/history_file.h"
#include "ui/common/file_messages.h"
#include "ui/common/pending_edits.h"
#include "ui/common/user_dialogs.h"
#include "ui/engine/run_control.h"
#include "ui/history/scene_bits.h"

namespace kelvarin::ui {

namespace {

// Only the velocities of some taons differ, and every velocity is now +0: what zeroing does.
bool OnlyZeroed(const Scene& now, const Scene& before) {
    // Two equal scenes at rest pass as well, so RecordTaons asks only once it has found a changed
    // slot.
    for (int slot = 1; slot <= MaxTaons; ++slot) {
        TaonMotion atRest = TaonAt(before, slot);
        atRest.v = atRest.u = atRest.w = 0;
        if (now.Present[slot] != before.Present[slot] ||
            !history::SameMotion(TaonAt(now, slot), atRest)) {
            return false;
        }
    }
    return true;
}

}  // namespace

SessionRecording::SessionRecording(Session& session, RunControl& run, PendingEdits& edits,
                                   UserDialogs& dialogs, std::size_t budgetBytes)
    : session_(session),
      run_(run),
      edits_(edits),
      dialogs_(dialogs),
      history_(budgetBytes),
      recorder_(history_) {
    connect(&session_, &Session::changed, this, [this](Changes what) { OnSessionChanged(what); });
    connect(&run_, &RunControl::StepCompleted, this, [this] { OnStepCompleted(); });
}

SessionRecording::~SessionRecording() = default;

const history::SessionHistory& SessionRecording::History() {
    recorder_.Flush();
    return history_;
}

std::vector<history::Segment> SessionRecording::Segments() {
    return history::Segments(History().events());
}

HistoryPoint EndOf(const std::vector<history::Segment>& segments) {
    if (segments.empty()) {
        return {};
    }
    // For a scene ending at step 500 and a second one ending at 80 this is {1, 80}.
    return {segments.size() - 1, segments.back().lastStep};
}

HistoryPoint SessionRecording::End() {
    return EndOf(Segments());
}

HistoryPoint SessionRecording::Current() {
    return shown_ ? shown_->point : End();
}

HistoryPoint SessionRecording::Current(const std::vector<history::Segment>& segments) const {
    return shown_ ? shown_->point : EndOf(segments);
}

bool SessionRecording::Recording() const {
    return recorder_.started() && !paused_ && !session_.ImageMode();
}

void SessionRecording::OnSessionChanged(Changes what) {
    if (applying_) {
        return;
    }
    if (session_.ImageMode()) {
        // The figure is no scene: the history waits for the next one.
        paused_ = true;
        shown_.reset();
        return;
    }
    // A step count announced without Steps was set rather than reached by stepping, so the
    // segment's clock no longer runs on and a new one has to begin. After the figure, paused_
    // makes the next announcement a new scene whatever it says.
    const bool newScene = paused_ || !recorder_.started() || (what & Change::Mode) ||
                          ((what & Change::StepCount) && !(what & Change::Steps));
    if (newScene) {
        StartScene();
        emit Changed();
    } else if (what & (Change::Taons | Change::Parameters)) {
        RecordChanges(what);
    }
}

// An earlier step shown is left without a question: nothing is dropped here, and the scene becomes
// a new base. Its clock starts at the session's own step count, which need not be 0.
void SessionRecording::StartScene() {
    paused_ = false;
    shown_.reset();
    history::Clock clock;
    clock.steps = session_.StepCount();
    recorder_.NewBase(session_.State(), clock, session_.Record());
    RememberParameters(session_.State());
}

void SessionRecording::OnStepCompleted() {
    if (!Recording()) {
        return;
    }
    if (shown_) {
        // Go and Single Step ask before they step from an earlier state.
        DropLaterPart();
    }
    // A box committed by the same command as the step took effect before it.
    RecordParameters(session_.State());
    recorder_.StepTaken(session_.State(), session_.Cool());
}

void SessionRecording::RecordChanges(Changes what) {
    const Scene& now = session_.State();
    if (shown_) {
        // An announcement that changed no bit must not bring up the question about dropping the
        // later part.
        if (SameSceneBits(now, shown_->state.scene)) {
            return;
        }
        if (!AskToDropLaterPart()) {
            // The answer was No: the shown state goes back into the session, which undoes the
            // edit.
            Apply(shown_->state);
            return;
        }
        // This has to come before the comparison below. If step 120 of 500 was shown, the history
        // now ends at 120, so replaying End() gives the state the edit was made to.
        DropLaterPart();
    }
    RecordParameters(now);
    if (what & Change::Taons) {
        // The history's own state tells which taons the command set.
        const history::ReplayedState before = Replay(End());
        RecordTaons(now, before.scene);
    }
    emit Changed();
}

void SessionRecording::RecordParameters(const Scene& scene) {
    const auto values = ScalarParameters(scene);
    for (std::size_t n = 0; n < values.size(); ++n) {
        // Bits are compared, not values: == would miss a change from +0 to -0, and would find a
        // NaN changed at every step.
        if (!SameBits(*values[n], parameters_[n])) {
            recorder_.ParameterSet(scene, static_cast<int>(n));
            CopyBits(*values[n], parameters_[n]);
        }
    }
}

void SessionRecording::RecordTaons(const Scene& now, const Scene& before) {
    std::vector<int> changed;
    for (int slot = 1; slot <= MaxTaons; ++slot) {
        if (!history::SameTaon(now, before, slot)) {
            changed.push_back(slot);
        }
    }
    if (changed.empty()) {
        return;
    }
    // Zeroing is kept as one event; any other edit costs one event for each changed slot.
    if (OnlyZeroed(now, before)) {
        recorder_.VelocitiesZeroed();
        return;
    }
    for (const int slot : changed) {
        recorder_.TaonSet(now, slot);
    }
}

void SessionRecording::RememberParameters(const Scene& scene) {
    const auto values = ScalarParameters(scene);
    for (std::size_t n = 0; n < values.size(); ++n) {
        CopyBits(*values[n], parameters_[n]);
    }
}

StepEngine& SessionRecording::Engine() {
    // Built at the first replay and kept for the later ones.
    if (!engine_) {
        engine_ = std::make_unique<StepEngine>();
    }
    return *engine_;
}

history::ReplayedState SessionRecording::Replay(const HistoryPoint& point) {
    // The replayer reads only the log, so steps still counted in the recorder have to be written
    // to it first.
    recorder_.Flush();
    history::Replayer replayer(history_.Log(), Engine(), name_);
    return replayer.At(point.segment, point.step, opened_);
}

void SessionRecording::Apply(const history::ReplayedState& state) {
    // Declared before the scoped change and so restored after it is destroyed: whatever the change
    // announces, even while an exception unwinds, still finds applying_ true.
    const QScopedValueRollback applying(applying_, true);
    Session::ScopedChange change(session_);
    CopySceneBits(state.scene, session_.ChangeState(Change::Taons | Change::Parameters));
    session_.Record() = state.record;
    session_.SetStepCount(static_cast<int>(state.clock.steps));
    change.End();
}

void SessionRecording::StopRun(bool commitTyping) {
    Session::ScopedChange stopped(session_);
    if (commitTyping) {
        edits_.CommitEdits();
    }
    if (run_.Running()) {
        run_.Stop();
    }
    stopped.End();
}

// Reads shown_, so callers must first make sure that an earlier step is shown.
bool SessionRecording::AskToDropLaterPart() {
    return dialogs_.AskYesNo(QStringLiteral("Drop the history after step %1 and go on from there?")
                                 .arg(shown_->point.step));
}

void SessionRecording::DropLaterPart() {
    // The log is cut first, then the recorder goes on from the state at the cut. shown_ supplies
    // that state and must be set on entry, and it is cleared only after its last use.
    history_.DropAfter(shown_->point.segment, shown_->point.step);
    recorder_.Resume(shown_->state.scene, shown_->state.clock, shown_->state.record);
    RememberParameters(shown_->state.scene);
    shown_.reset();
    emit Changed();
}

bool SessionRecording::ConfirmGoingOn() {
    if (!shown_) {
        return true;
    }
    if (!AskToDropLaterPart()) {
        return false;
    }
    DropLaterPart();
    return true;
}

void SessionRecording::ShowStep(const HistoryPoint& point) {
    // What is typed is a change of the step shown now, not of the one to come.
    StopRun(true);
    // Read after the run has stopped, since committing what was typed can add events or cut the
    // later part.
    const HistoryPoint end = End();
    // Replayed before anything is applied: if this throws, the session's scene and shown_ stay as
    // they are.
    history::ReplayedState state = Replay(point);
    Apply(state);
    // At the end there is no later part to keep, so recording goes on without a question. With the
    // end at {1, 80}, the point {0, 80} still counts as earlier.
    if (point == end) {
        shown_.reset();
    } else {
        shown_ = ShownStep{point, std::move(state)};
    }
    emit Changed();
}

void SessionRecording::StepBackClick() {
    StopRun(true);
    if (!Recording()) {
        return;
    }
    // Read after StopRun, whose commit may have changed the history.
    const std::vector<history::Segment> segments = Segments();
    const HistoryPoint from = Current(segments);
    // From {1, 0}, with the second scene starting at 0, this goes to the last step of scene 0; at
    // the first step of the first scene nothing happens.
    if (from.step > segments[from.segment].firstStep) {
        ShowStep({from.segment, from.step - 1});
    } else if (from.segment > 0) {
        ShowStep({from.segment - 1, segments[from.segment - 1].lastStep});
    }
}

void SessionRecording::SaveHistoryClick() {
    // Committed first, so that what is typed is part of the history saved.
    edits_.CommitEdits();
    if (!recorder_.started()) {
        dialogs_.ShowInformation(QStringLiteral("There is no history to save yet."));
        return;
    }
    const std::optional<QString> chosen = dialogs_.ChooseHistoryToSave(
        folders_.Export(QStringLiteral("Save History"), session_, QStringLiteral("kvrh")));
    if (!chosen) {
        return;
    }
    folders_.Used(*chosen);
    const std::string path = chosen->toStdString();
    // History() writes out the recorder's pending steps, so the file reaches the latest one.
    const history::SessionHistory& history = History();
    Writing(path, [&] { history::WriteHistoryFile(path, history.Log()); });
}

void SessionRecording::OpenHistoryClick() {
    const std::optional<QString> chosen = dialogs_.ChooseHistoryToOpen(
        folders_.Export(QStringLiteral("Open History"), session_, QStringLiteral("kvrh")));
    if (!chosen) {
        return;
    }
    folders_.Used(*chosen);
    const std::string path = chosen->toStdString();
    // Read and replayed to its end before anything changes: a history that cannot be used
    // leaves the session and its own history as they were.
    history::EventLog log = Reading(path, [&] { return history::ReadHistoryFile(path); });
    const std::vector<history::Segment> segments = history::Segments(log.events);
    if (segments.empty()) {
        throw history::NotAHistory(FileNameInMessage(path) + " holds no scene.");
    }
    // The check is asked for with true, because opened_ still describes the old history here.
    history::ReplayedState last = history::Replayer(log, Engine(), FileNameInMessage(path))
                                      .At(segments.size() - 1, segments.back().lastStep, true);
    StopRun(false);
    // The log is moved from here on; the segments and the last state had to be worked out before.
    history_.Replace(std::move(log));
    recorder_.Resume(last.scene, last.clock, last.record);
    RememberParameters(last.scene);
    opened_ = true;
    name_ = FileNameInMessage(path);
    // Left set after the figure, paused_ would make the next change start a new scene instead of
    // going on from the opened history.
    paused_ = false;
    shown_.reset();
    {
        // Leaving image mode must not reach OnSessionChanged as news: a Mode change there would
        // add a base holding the session's old scene to the opened history.
        const QScopedValueRollback applying(applying_, true);
        Session::ScopedChange change(session_);
        session_.SetImageMode(false);
        change.End();
    }
    Apply(last);
    emit Changed();
}

}  // namespace kelvarin::ui
