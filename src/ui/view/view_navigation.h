#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

#include "engine/extended.h"

namespace kelvarin::ui {

class Session;

/// Turning, zooming and shifting the view: the button pad, the track bar, mouse drags on the
/// view, the pan shortcuts and Move to center. Each changes the session's view and tells the
/// followers, which draw it.
class ViewNavigation : public QObject {
    Q_OBJECT

  public:
    /// `window` is the main window, whose edit boxes let the pan shortcuts through; none in
    /// tests of the commands alone.
    explicit ViewNavigation(Session& session, QWidget* window = nullptr);
    ~ViewNavigation() override;

    void DaoTetaClick();
    void DaoTeta1Click();
    void DaoPsiClick();
    void DaoPsi1Click();
    void DaoPhiClick();
    void DaoPhi1Click();
    void DaoStopClick();
    void DaoBackClick();
    void DaoForvardClick();
    /// The mouse wheel over the view: each notch away from the user zooms in, each one toward
    /// the user zooms out, by the same steps as the zoom buttons, about the view's centre.
    void WheelZoom(int notches);
    void TrackBarChange(int position);
    void FormMouseDown(Qt::MouseButton button, QPoint at);
    void FormMouseUp(Qt::MouseButton button, QPoint at);
    void Left1Click();
    void Right1Click();
    void Up1Click();
    void Down1Click();
    void MoveToCenterClick();

  protected:
    /// Lets the pan shortcuts through even where an edit box would take Ctrl+arrow for itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Axis { Teta, Psi, Phi };
    void Turn(Axis axis, Extended by);

    Session& session_;
    QWidget* window_;
};

}  // namespace kelvarin::ui
