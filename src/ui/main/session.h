#pragma once

#include <QFlags>
#include <QObject>
#include <string>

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
/// flags. One per window. Commands change it and then call Notify with what they changed; the
/// views, the listing, the parameter boxes and the buttons follow the `changed` signal.
class Session : public QObject {
    Q_OBJECT

  public:
    explicit Session(std::string startFilePath, char decimalSeparator = '.')
        : StartFile(std::move(startFilePath)), DecimalSeparator(decimalSeparator) {}

    /// Tells every follower what changed.
    void Notify(Changes what) { emit changed(what); }

    Scene State;
    /// The last record read or packed; its reserved bytes travel from a read to the next write.
    storage::SceneRecord Record{};
    view::ViewState View;
    storage::StartFile StartFile;
    /// The user's decimal separator, for every number shown or typed.
    char DecimalSeparator;

    /// Each step damps the velocities (the Cool box).
    bool Cool = false;
    /// The listing follows a run (the Show Listing box).
    bool ShowListing = false;
    /// The figure is shown instead of the scene; the run, zeroing and Save are blocked.
    bool ImageMode = false;
    /// The built-in figure shown in image mode: 1 is the tetrahedron chain, others are empty.
    int FigureKind = 1;
    /// No run is going on.
    bool Stopped = true;
    /// Steps since the scene was opened or built.
    int StepCount = 0;
    /// The scene's file, or its caption when no file stands behind it.
    std::string SceneFileName;
    /// The name the start file holds.
    std::string LastFileName;
    /// What the name box shows: the scene file's name, or a caption when there is none.
    std::string ShownFileName = "File Name";
    /// The velocities were zeroed since the last run began: the zero button says so.
    bool Zeroed = false;

    /// Draw each point's number beside it.
    bool ShowNumbers = false;
    /// The 300 ms timer redraws the view.
    bool SpinOn = false;
    /// The time label follows the count of a run live.
    bool ShowTime = false;
    /// The listing shows velocities instead of positions.
    bool ListVelocities = false;
    /// The commentary changed since the question was last asked.
    bool CommentChanged = false;
    /// Whether a scene file stands behind the scene: false for the easy square built because no
    /// scene was named, whose name is only a caption.
    bool SceneHasFile = false;

    /// Writes the name to the start file; LastFileName takes it once the write has succeeded.
    void RememberLastScene(const std::string& name) {
        StartFile.Write(name);
        LastFileName = name;
    }

    /// Where the left (or middle) and the right mouse button last went down over the view.
    int LeftDownX = 0, LeftDownY = 0;
    int RightDownX = 0, RightDownY = 0;

  signals:
    void changed(kelvarin::ui::Changes what);
};

}  // namespace kelvarin::ui
