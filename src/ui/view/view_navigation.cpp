/*
 * Turns button, wheel, track bar and mouse input into changes of the session's view state,
 * obtained through ChangeView. Turns pass through the spin angles: a spin is set, the change is
 * announced so that the drawing uses it, and the spin is then cleared, though a drag over the
 * figure may leave it running. Outside image mode the view angles take up the spin before that
 * drawing. FormMouseUp measures from the position FormMouseDown stored, so the press must come
 * first. An application-wide event filter keeps Ctrl+arrow free for panning.
 */
#include "ui/view/view_navigation.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "ui/common/text_cursor_keys.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

namespace {

struct TrackBarSteps {
    Extended angle, zoom;
};

// Turn and zoom steps for the track bar's positions 0 to 10.
constexpr TrackBarSteps TrackBarTable[11] = {
    {0.0005L, 0.5L}, {0.001L, 1}, {0.002L, 2}, {0.003L, 3}, {0.005L, 5}, {0.01L, 7},
    {0.05L, 10},     {0.1L, 15},  {0.5L, 20},  {1, 30},     {2, 50},
};

bool IsPanShortcut(const QKeyEvent& key) {
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+arrow fails the test and an edit box can
    // still select by word with it.
    if (key.modifiers() != Qt::ControlModifier) {
        return false;
    }
    switch (key.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            return false;
    }
}

}  // namespace

ViewNavigation::ViewNavigation(Session& session, QWidget* window)
    : session_(session), window_(window) {
    // The filter sits on the application because key events go to the focused box first; without a
    // window none is installed, and the destructor tests the same condition.
    if (window_ != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

ViewNavigation::~ViewNavigation() {
    if (window_ != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

namespace {

// Announces the view's change at once, not when the command ends: the figure turns by the
// spin while it is drawn, and the spin is taken back afterwards.
void DrawNow(Session& session) {
    Session::ScopedChange now(session);
    now.End();
}

}  // namespace

void ViewNavigation::Turn(Axis axis, Extended by) {
    view::ViewState& v = session_.ChangeView();
    Extended& spin = axis == Axis::Teta ? v.SpinTeta : axis == Axis::Psi ? v.SpinPsi : v.SpinPhi;
    Extended& angle = axis == Axis::Teta ? v.ViewTeta : axis == Axis::Psi ? v.ViewPsi : v.ViewPhi;
    spin = spin + by;
    // The figure turns by the spin when it is drawn; the scene's angles take it over.
    if (!session_.ImageMode()) {
        angle = angle + spin;
    }
    DrawNow(session_);
    // Cleared only after drawing: any earlier and a figure would be drawn unturned; left standing,
    // it would be added again at the next click.
    spin = 0;
}

void ViewNavigation::DaoTetaClick() {
    Turn(Axis::Teta, -session_.View().AngleStep);
}
void ViewNavigation::DaoTeta1Click() {
    Turn(Axis::Teta, session_.View().AngleStep);
}
void ViewNavigation::DaoPsiClick() {
    Turn(Axis::Psi, -session_.View().AngleStep);
}
void ViewNavigation::DaoPsi1Click() {
    Turn(Axis::Psi, session_.View().AngleStep);
}
void ViewNavigation::DaoPhiClick() {
    // Phi's pair has the opposite signs to Teta's and Psi's: this one adds the step, DaoPhi1Click
    // subtracts it.
    Turn(Axis::Phi, session_.View().AngleStep);
}
void ViewNavigation::DaoPhi1Click() {
    Turn(Axis::Phi, -session_.View().AngleStep);
}

void ViewNavigation::DaoStopClick() {
    view::ViewState& v = session_.ChangeView();
    v.SpinTeta = v.SpinPsi = v.SpinPhi = 0;
}

void ViewNavigation::DaoBackClick() {
    view::ViewState& v = session_.ChangeView();
    if (v.ViewScale >= 9 * v.ZoomStep) {
        // At least six steps remain after the subtraction: with ZoomStep 10, a scale of 90 becomes
        // 60.
        v.ViewScale = v.ViewScale - 3 * v.ZoomStep;
    } else {
        v.ViewScale = v.ViewScale / v.ZoomStep;
    }
}

void ViewNavigation::DaoForvardClick() {
    view::ViewState& v = session_.ChangeView();
    v.ViewScale = v.ViewScale + 3 * v.ZoomStep;
}

// Each notch is a separate button step, so DaoBackClick tests the scale afresh each time; -2 runs
// it twice and 0 changes nothing.
void ViewNavigation::WheelZoom(int notches) {
    for (; notches > 0; --notches) {
        DaoForvardClick();
    }
    for (; notches < 0; ++notches) {
        DaoBackClick();
    }
}

void ViewNavigation::TrackBarChange(int position) {
    // Other positions would index outside the table, so they leave both steps as they were;
    // position 5 gives 0.01 and 7.
    if (position < 0 || position > 10) {
        return;
    }
    view::ViewState& v = session_.ChangeView();
    v.AngleStep = TrackBarTable[position].angle;
    v.ZoomStep = TrackBarTable[position].zoom;
}

void ViewNavigation::FormMouseDown(Qt::MouseButton button, QPoint at) {
    if (button == Qt::RightButton) {
        session_.SetRightDown(at.x(), at.y());
    } else {
        session_.SetLeftDown(at.x(), at.y());
    }
}

void ViewNavigation::FormMouseUp(Qt::MouseButton button, QPoint at) {
    view::ViewState& v = session_.ChangeView();
    const bool right = button == Qt::RightButton;
    if (right) {
        const int dx = at.x() - session_.RightDownX();
        const int dy = at.y() - session_.RightDownY();
        v.SpinPsi = v.SpinPsi - dx * v.AngleStep;
        v.ViewScale = v.ViewScale - dy * v.ZoomStep;
    } else {
        const int dx = at.x() - session_.LeftDownX();
        const int dy = at.y() - session_.LeftDownY();
        // With AngleStep 0.01, a drag 20 pixels right and 10 down changes SpinPhi by -0.2 and
        // SpinTeta by +0.1.
        v.SpinPhi = v.SpinPhi - dx * v.AngleStep;
        v.SpinTeta = v.SpinTeta + dy * v.AngleStep;
    }
    if (session_.ImageMode()) {
        DrawNow(session_);
    } else {
        if (right) {
            v.ViewPsi = v.ViewPsi + v.SpinPsi;
        } else {
            v.ViewPhi = v.ViewPhi + v.SpinPhi;
            v.ViewTeta = v.ViewTeta + v.SpinTeta;
        }
        DrawNow(session_);
        // The view angles already hold this drag, so a spin left standing would be added to them a
        // second time by the next one.
        v.SpinTeta = v.SpinPsi = v.SpinPhi = 0;
    }
    // With ShowSpin checked a drag over the figure leaves it turning on every redraw.
    if (!session_.SpinOn()) {
        v.SpinTeta = v.SpinPsi = v.SpinPhi = 0;
    }
}

void ViewNavigation::Left1Click() {
    view::ViewState& v = session_.ChangeView();
    v.ShiftX = v.ShiftX - v.ShiftStep;
}

void ViewNavigation::Right1Click() {
    view::ViewState& v = session_.ChangeView();
    v.ShiftX = v.ShiftX + v.ShiftStep;
}

void ViewNavigation::Up1Click() {
    view::ViewState& v = session_.ChangeView();
    v.ShiftY = v.ShiftY - v.ShiftStep;
}

void ViewNavigation::Down1Click() {
    view::ViewState& v = session_.ChangeView();
    v.ShiftY = v.ShiftY + v.ShiftStep;
}

void ViewNavigation::MoveToCenterClick() {
    view::ViewState& v = session_.ChangeView();
    v.ViewScale = 120;
    v.ShiftX = 0;
    v.ShiftY = 0;
}

bool ViewNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        IsPanShortcut(*static_cast<QKeyEvent*>(event))) {
        // The cast gives null for a watched object that is no widget, and the window test below
        // leaves the keys of separate dialogs alone.
        auto* widget = qobject_cast<QWidget*>(watched);
        // The commentary moves its cursor with these keys, as any text editor does.
        if (widget != nullptr && widget->window() == window_ && !TextCursorKeys::KeptBy(widget)) {
            // Declining the override lets the window's pan shortcut fire instead of the box
            // moving its cursor by a word.
            event->ignore();
            // Returning true ends delivery here, so the box never gets to accept the override and
            // claim the key.
            return true;
        }
    }
    return false;
}

}  // namespace kelvarin::ui
