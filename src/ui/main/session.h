#pragma once

#include <string>

#include "engine/scene.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "view/view_state.h"

namespace kelvarin::ui {

/// Everything the main window and its dialogs share: the simulation state, the record buffer of
/// the scene files, the view, the start file and the window's own flags. One per window.
struct Session {
    explicit Session(std::string startFilePath, char decimalSeparator = '.')
        : StartFile(std::move(startFilePath)), DecimalSeparator(decimalSeparator) {}

    Scene State;
    /// The last record read or packed; its reserved bytes travel from a read to the next write.
    storage::SceneRecord Record{};
    view::ViewState View;
    storage::StartFile StartFile;
    /// The user's decimal separator, for every number shown or typed.
    char DecimalSeparator;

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

    /// Draw each point's number beside it.
    bool ShowNumbers = false;
    /// The 300 ms timer redraws the view.
    bool SpinOn = false;
    /// Every step writes its count into the time label.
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
};

}  // namespace kelvarin::ui
