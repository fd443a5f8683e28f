#include "ui/history/undo_commands.h"

#include <QAction>

#include "ui/common/pending_edits.h"
#include "ui/history/scene_bits.h"

namespace kelvarin::ui {

UndoCommands::UndoCommands(Session& session, PendingEdits& edits, QAction& undo, QAction& redo)
    : session_(session),
      edits_(edits),
      undo_action_(undo),
      redo_action_(redo),
      current_(TakeSnapshot()) {
    connect(&session_, &Session::changed, this, [this](Changes what) { Follow(what); });
    ShowAvailability();
}

bool UndoCommands::Editable() const {
    return session_.Stopped() && !session_.ImageMode();
}

UndoCommands::Snapshot UndoCommands::TakeSnapshot() const {
    Snapshot snapshot;
    CopySceneBits(session_.State(), snapshot.state);
    snapshot.zeroed = session_.Zeroed();
    return snapshot;
}

void UndoCommands::Follow(Changes what) {
    if (!Editable() || (what & (Change::Steps | Change::StepCount | Change::Mode))) {
        Forget();
    } else if (what & (Change::Taons | Change::Parameters)) {
        NoteChange();
    } else if (!SameSceneBits(current_.state, session_.State())) {
        // Changed without a word of an edit: not a change the user can take back.
        Forget();
    }
    ShowAvailability();
}

bool UndoCommands::NoteChange() {
    if (SameSceneBits(current_.state, session_.State())) {
        return false;
    }
    undo_.push_back(current_);
    if (undo_.size() > MaxUndoSteps) {
        undo_.pop_front();
    }
    redo_.clear();
    current_ = TakeSnapshot();
    return true;
}

void UndoCommands::Forget() {
    undo_.clear();
    redo_.clear();
    current_ = TakeSnapshot();
    ShowAvailability();
}

void UndoCommands::UndoClick() {
    edits_.CommitEdits();
    NoteChange();
    if (!CanUndo()) {
        return;
    }
    redo_.push_back(current_);
    const Snapshot before = undo_.back();
    undo_.pop_back();
    Restore(before);
}

void UndoCommands::RedoClick() {
    edits_.CommitEdits();
    // A change committed just now is a new branch: what was undone before it is gone.
    if (NoteChange() || !CanRedo()) {
        ShowAvailability();
        return;
    }
    undo_.push_back(current_);
    const Snapshot after = redo_.back();
    redo_.pop_back();
    Restore(after);
}

void UndoCommands::Restore(const Snapshot& snapshot) {
    // Taken as in force before the announcement, which then finds nothing new.
    current_ = snapshot;
    // The taons are told as changed only when they are: for them the history replays its own
    // state to find the taons set, which an undone parameter does not need.
    Changes what = Change::Parameters;
    if (!SameTaonBits(snapshot.state, session_.State())) {
        what |= Change::Taons;
    }
    CopySceneBits(snapshot.state, session_.ChangeState(what));
    if (session_.Zeroed() != snapshot.zeroed) {
        session_.SetZeroed(snapshot.zeroed);
    }
    ShowAvailability();
}

void UndoCommands::ShowAvailability() {
    undo_action_.setEnabled(CanUndo());
    redo_action_.setEnabled(CanRedo());
}

}  // namespace kelvarin::ui
