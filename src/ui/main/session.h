#pragma once

#include <QFlags>
#include <QObject>
#include <optional>
#include <string>

#include "engine/errors.h"
#include "engine/scene.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "view/view_state.h"

namespace kelvarin::ui {

/// What a command changed, for the windows that show it.
enum class Change : unsigned {
    Taons = 1 << 0,       ///< positions, velocities or presence: the view and the listing
    Parameters = 1 << 1,  ///< DT or the group parameters: the parameter boxes
    Mode = 1 << 2,        ///< scene or figure: the view, the listing and the run buttons
    StepCount = 1 << 3,   ///< the step counter
    View = 1 << 4,        ///< angles, scale, shift or what the view marks: the view
    /// Steps of a run or a single step moved the taons: the view and, when chosen, the listing.
    /// The scene itself is the same one, so the diagnostics go on with their series.
    Steps = 1 << 5,
    /// A run started or stopped (Stopped), or the velocities were zeroed (Zeroed): Go, the run
    /// lights, the zero button, the image commands and, while ShowTime is on, the final count.
    RunState = 1 << 6,
    /// The name the window shows for the scene (ShownFileName): the name box.
    FileName = 1 << 7,
    /// The window's own ticks, Cool and Show Listing: what is said about the run to come.
    Options = 1 << 8,
};
Q_DECLARE_FLAGS(Changes, Change)
Q_DECLARE_OPERATORS_FOR_FLAGS(Changes)

/// Everything the main window and its dialogs share: the scene, the record buffer of the scene
/// files, the view, the start file, the mode, the names, the step count and the window's own
/// flags. One per window.
///
/// Its state is private: every change goes through a method that records what it changed. The
/// changes are announced once, together, by the `changed` signal when the command's
/// ScopedChange ends, so a command cannot forget to tell, nor tell twice. Every window handler
/// runs inside one (the guard opens it); a handler of a modal dialog that a command opened is a
/// command of its own and announces at its own end. The views, the listing, the parameter boxes
/// and the buttons follow the signal.
class Session : public QObject {
    Q_OBJECT

  public:
    /// One command's changes: announced together when the scope ends, also when the command
    /// fails on the way (what it changed before the failure stays changed). Changes recorded
    /// outside any scope wait for the next one to end.
    class ScopedChange {
      public:
        explicit ScopedChange(Session& session) : session_(session) {}
        ~ScopedChange();
        ScopedChange(const ScopedChange&) = delete;
        ScopedChange& operator=(const ScopedChange&) = delete;

        /// Ends the scope now and announces; a follower's failure is then the command's own.
        /// Without it, the destructor announces, and a follower that fails while a failure is
        /// already under way is not heard over it.
        void End();

        /// Ends the scope announcing `what` instead of what was recorded: for the start-up,
        /// which builds the window for the figure and announces only what differs from it.
        void EndWith(Changes what);

      private:
        Session& session_;
        bool ended_ = false;
    };

    explicit Session(std::string startFilePath, char decimalSeparator = '.')
        : startFile_(std::move(startFilePath)), decimalSeparator_(decimalSeparator) {}

    // What the windows read.
    const Scene& State() const { return state_; }
    const view::ViewState& View() const { return view_; }
    const storage::StartFile& StartFile() const { return startFile_; }
    /// The user's decimal separator, for every number shown or typed.
    char DecimalSeparator() const { return decimalSeparator_; }
    /// Each step damps the velocities (the Cool box).
    bool Cool() const { return cool_; }
    /// The listing follows a run (the Show Listing box).
    bool ShowListing() const { return showListing_; }
    /// The figure is shown instead of the scene; the run, zeroing and Save are blocked.
    bool ImageMode() const { return imageMode_; }
    /// The built-in figure shown in image mode: 1 is the tetrahedron chain, others are empty.
    int FigureKind() const { return figureKind_; }
    /// No run is going on.
    bool Stopped() const { return stopped_; }
    /// Steps since the scene was opened or built.
    int StepCount() const { return stepCount_; }
    /// The scene's file, or its caption when no file stands behind it.
    const std::string& SceneFileName() const { return sceneFileName_; }
    /// The name the start file holds.
    const std::string& LastFileName() const { return lastFileName_; }
    /// What the name box shows: the scene file's name, or a caption when there is none.
    const std::string& ShownFileName() const { return shownFileName_; }
    /// The velocities were zeroed since the last run began: the zero button says so.
    bool Zeroed() const { return zeroed_; }
    /// Draw each point's number beside it.
    bool ShowNumbers() const { return showNumbers_; }
    /// The 300 ms timer redraws the view.
    bool SpinOn() const { return spinOn_; }
    /// The time label follows the count of a run live.
    bool ShowTime() const { return showTime_; }
    /// The listing shows velocities instead of positions.
    bool ListVelocities() const { return listVelocities_; }
    /// The commentary changed since the question was last asked.
    bool CommentChanged() const { return commentChanged_; }
    /// Whether a scene file stands behind the scene: false for the easy square built because no
    /// scene was named, whose name is only a caption.
    bool SceneHasFile() const { return sceneHasFile_; }
    /// Where the left (or middle) and the right mouse button last went down over the view.
    int LeftDownX() const { return leftDownX_; }
    int LeftDownY() const { return leftDownY_; }
    int RightDownX() const { return rightDownX_; }
    int RightDownY() const { return rightDownY_; }

    /// The last record read or packed; its reserved bytes travel from a read to the next write.
    /// A buffer, which no window shows.
    storage::SceneRecord& Record() { return record_; }

    // Changes, each recorded for the announcement.
    /// The scene, to change what `what` says (Taons, Parameters, or both).
    Scene& ChangeState(Changes what) {
        Note(what);
        return state_;
    }
    /// The view's angles, scale and shift.
    view::ViewState& ChangeView() {
        Note(Change::View);
        return view_;
    }
    void SetCool(bool on) { Set(cool_, on, Change::Options); }
    void SetShowListing(bool on) { Set(showListing_, on, Change::Options); }
    void SetImageMode(bool on) { Set(imageMode_, on, Change::Mode); }
    void SetFigureKind(int kind) { Set(figureKind_, kind, Change::Mode); }
    void SetStopped(bool stopped) { Set(stopped_, stopped, Change::RunState); }
    void SetStepCount(int count) { Set(stepCount_, count, Change::StepCount); }
    void SetShownFileName(const std::string& name) { Set(shownFileName_, name, Change::FileName); }
    void SetZeroed(bool zeroed) { Set(zeroed_, zeroed, Change::RunState); }
    void SetShowNumbers(bool on) { Set(showNumbers_, on, Change::View); }
    // The window's own flags and names, which nothing follows.
    void SetSceneFileName(const std::string& name) { sceneFileName_ = name; }
    void SetLastFileName(const std::string& name) { lastFileName_ = name; }
    void SetSceneHasFile(bool has) { sceneHasFile_ = has; }
    void SetSpinOn(bool on) { spinOn_ = on; }
    void SetShowTime(bool on) { showTime_ = on; }
    void SetListVelocities(bool on) { listVelocities_ = on; }
    void SetCommentChanged(bool changed) { commentChanged_ = changed; }
    void SetLeftDown(int x, int y) {
        leftDownX_ = x;
        leftDownY_ = y;
    }
    void SetRightDown(int x, int y) {
        rightDownX_ = x;
        rightDownY_ = y;
    }

    /// The scene file just opened or written becomes LastFileName, and the start file is asked
    /// to keep it. The start file is a memory, not a precondition: its failure is returned, not
    /// thrown, and LastFileName names the scene in force all the same, so the next paint leaves
    /// Save writing the file the user chose.
    std::optional<FileError> RememberLastScene(const std::string& name) {
        lastFileName_ = name;
        try {
            startFile_.Write(name);
        } catch (const FileError& error) {
            return error;
        }
        startFileFailureTold_.clear();
        return std::nullopt;
    }
    /// What the user was last told about the start file not being written; empty once a write
    /// succeeds, so each failure is told once.
    const std::string& StartFileFailureTold() const { return startFileFailureTold_; }
    void SetStartFileFailureTold(const std::string& told) { startFileFailureTold_ = told; }

    /// The painters' own work, which follows the announcements and announces nothing: the
    /// view's rotation, and in image mode the figure's shown points, turned as they are drawn.
    Scene& StateForPainter() { return state_; }
    view::ViewState& ViewForPainter() { return view_; }

    /// The run loop's steps: the state they advance and their count, announced together as
    /// Steps and StepCount when the steps are shown (StepsShown), not one by one.
    Scene& StateForSteps() { return state_; }
    void CountStep(int count) { stepCount_ = count; }
    void StepsShown() { Note(Change::Steps | Change::StepCount); }

  signals:
    void changed(kelvarin::ui::Changes what);

  private:
    void Note(Changes what) { pending_ |= what; }

    template <typename T>
    void Set(T& field, const T& value, Changes what) {
        field = value;
        Note(what);
    }

    // Announces what the commands recorded since the last announcement, if anything.
    void Announce() {
        const Changes what = pending_;
        pending_ = {};
        if (what) {
            emit changed(what);
        }
    }

    Scene state_;
    storage::SceneRecord record_{};
    view::ViewState view_;
    storage::StartFile startFile_;
    char decimalSeparator_;
    bool cool_ = false;
    bool showListing_ = false;
    bool imageMode_ = false;
    int figureKind_ = 1;
    bool stopped_ = true;
    int stepCount_ = 0;
    std::string sceneFileName_;
    std::string lastFileName_;
    std::string shownFileName_ = "File Name";
    bool zeroed_ = false;
    bool showNumbers_ = false;
    bool spinOn_ = false;
    bool showTime_ = false;
    bool listVelocities_ = false;
    bool commentChanged_ = false;
    bool sceneHasFile_ = false;
    std::string startFileFailureTold_;
    int leftDownX_ = 0, leftDownY_ = 0;
    int rightDownX_ = 0, rightDownY_ = 0;

    Changes pending_;
};

inline void Session::ScopedChange::End() {
    if (!ended_) {
        ended_ = true;
        session_.Announce();
    }
}

inline void Session::ScopedChange::EndWith(Changes what) {
    session_.pending_ = what;
    End();
}

inline Session::ScopedChange::~ScopedChange() {
    try {
        End();
    } catch (...) {
        // The guard ends its scopes with End(); this is reached only while the command's own
        // failure is under way, and that one is shown.
    }
}

}  // namespace kelvarin::ui
