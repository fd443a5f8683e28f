#pragma once

#include <QObject>
#include <deque>

#include "engine/scene.h"
#include "ui/main/session.h"

class QAction;

namespace kelvarin::ui {

class PendingEdits;

/// Edit > Undo and Redo for the changes a user makes to a stopped scene: committed parameters,
/// taons submitted in the editor and zeroed velocities. Each such command, as it is announced,
/// leaves the scene as it was before it on the undo list.
///
/// The lists belong to one state of the scene: a step, a run, another scene (opened, built in the
/// editor, the figure) or a jump in the history forgets them, since undoing would then also undo
/// what the steps did.
class UndoCommands : public QObject {
    Q_OBJECT

  public:
    UndoCommands(Session& session, PendingEdits& edits, QAction& undo, QAction& redo);

    /// Puts the scene back as it was before the last change; a box still being typed into is
    /// committed first, so that is the change undone.
    void UndoClick();
    /// Makes the last change undone again.
    void RedoClick();
    /// Forgets both lists, keeping the scene as it is.
    void Forget();

    bool CanUndo() const { return Editable() && !undo_.empty(); }
    bool CanRedo() const { return Editable() && !redo_.empty(); }

    /// The most changes kept for undoing; older ones are dropped first.
    static constexpr std::size_t MaxUndoSteps = 200;

  private:
    struct Snapshot {
        Scene state;
        bool zeroed = false;
    };

    bool Editable() const;
    Snapshot TakeSnapshot() const;
    void Follow(Changes what);
    /// A change since the last snapshot goes on the undo list; true when there was one.
    bool NoteChange();
    /// Shows `snapshot` as the scene and takes it as the one in force.
    void Restore(const Snapshot& snapshot);
    void ShowAvailability();

    Session& session_;
    PendingEdits& edits_;
    QAction& undo_action_;
    QAction& redo_action_;
    Snapshot current_;
    std::deque<Snapshot> undo_;
    std::deque<Snapshot> redo_;
};

}  // namespace kelvarin::ui
