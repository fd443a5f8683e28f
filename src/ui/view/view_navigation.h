#pragma once

#include <QObject>
#include <QPoint>

#include "engine/extended.h"

namespace kelvarin::ui {

class MainForm;

/// Turning, zooming and shifting the view: the button pad, the track bar, mouse drags on the
/// view, the pan shortcuts and Move to center.
class ViewNavigation : public QObject {
    Q_OBJECT

  public:
    explicit ViewNavigation(MainForm& form);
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

    MainForm& form_;
};

}  // namespace kelvarin::ui
