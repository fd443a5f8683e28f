#pragma once

#include "ui/engine/step_counter_label.h"
#include "ui/main/session.h"

class QAction;
class QMenu;
class QPushButton;
class QToolButton;

namespace kelvarin::ui {

class CircleShape;

/// The run controls of the bottom panel follow the session: Go and the lights show whether a
/// run is going on, the zero button, the image commands and Single Step are blocked during a
/// run (Go also while the figure is shown; the zero button looks ready then and refuses the
/// click itself), and the time label shows the count.
class RunPanel {
  public:
    struct Widgets {
        QPushButton* go;
        CircleShape* shapeRed;
        CircleShape* shapeLime;
        QToolButton* null00;
        QLabel* time;
        /// The Show Images submenu and its two commands, whose shortcuts work on their own.
        QMenu* images;
        QAction* daons;
        QAction* spiral;
        /// View > Single Step, whose shortcut works on its own too.
        QAction* singleStep;
    };

    RunPanel(const Widgets& widgets, const Session& session);

    void Follow(Changes what);

    StepCounterLabel& counter() { return counter_; }

  private:
    void ShowRunningLook();

    Widgets widgets_;
    const Session& session_;
    StepCounterLabel counter_;
};

}  // namespace kelvarin::ui
