// Turning, zooming and shifting the view, and the bottom panel's layout on resize.

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <vector>

#include "ui/main/main_form_controls.h"
#include "ui/view/view_canvas.h"
#include "ui/view/view_navigation.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::WindowFixture;

namespace {

// Drives a real main window through clicks, wheel turns, drags and keys, and reads the outcome
// from the session's view state, the scene and the widgets' geometry. Each test builds its own
// window, so no zoom, angle or shift passes from one test to the next. All but one begin by
// writing a scene file with one taon off every axis, naming it in the start file and opening the
// window. That order matters: the start file is read while the window opens, and widgets can be
// found only once the window exists.
void OpenScene(WindowFixture& w) {
    Scene s = RunnableScene();
    PlaceTaon(s, 1, 0.5L, 0.2L, -0.3L);
    w.WriteStartFile(w.WriteScene("scene.kvrn", s));
    w.Open();
}

// QToolButton::click() emits its signals before it returns, so callers can read the view state on
// the very next line.
void Click(WindowFixture& w, const char* button) {
    w.Find<QToolButton>(button)->click();
}

// Turns the mouse wheel over the middle of the view by `delta` eighths of a degree (120 a notch).
void Wheel(WindowFixture& w, int delta) {
    auto* view = w.Find<ui::ViewCanvas>("View");
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    // The pixel delta stays null and the whole turn is in the angle delta, as with a plain notched
    // wheel. No button, modifier or scroll phase is given, so only the turn can have an effect.
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so several calls in a row reach the view as separate
    // events, in order.
    QApplication::sendEvent(view, &event);
}

// Sends a press and a release with no move between them. What the view does therefore depends on
// the distance from `from` to `to`, not on a path: {100, 50} to {110, 55} counts as 10 right and 5
// down.
void Drag(WindowFixture& w, Qt::MouseButton button, QPoint from, QPoint to) {
    auto* view = w.Find<ui::ViewCanvas>("View");
    QTest::mousePress(view, button, {}, from);
    QTest::mouseRelease(view, button, {}, to);
}

}  // namespace

// QTest finds the tests through the meta-object: private slots run by themselves, in the order
// declared here. A test moved out of this section would still compile but no longer run.
class ViewNavigationTest : public QObject {
    Q_OBJECT

  private slots:
    void zoomButtonsFollowTheZoomRule();
    void zoomOutSubtractsFromNineZoomStepsOnAndDividesBelow();
    void wheelZoomsLikeTheZoomButtons();
    void padButtonsAndParameterBoxesHaveTooltips();
    void trackBarSetsTheStepsWithoutRedrawing();
    void padTurnsTheSceneViewOrTheFigure();
    void dragsTurnAndZoomInSceneMode();
    void dragOverTheFigureWithShowSpinKeepsItTurning();
    void panShortcutsWorkWithTheFocusInAnEditBox();
    void ctrlArrowsInTheCommentaryMoveItsCursor();
    void moveToCenterKeepsTheAngles();
    void resizeLaysOutTheBottomPanel();
};

// Zoom out takes three zoom steps off the scale while it is at least nine steps, and below that
// divides it by the step. Zoom in adds three steps. The test walks the first rule down from the
// start scale 120 and then tries the steps 1 and 0.5.
void ViewNavigationTest::zoomButtonsFollowTheZoomRule() {
    WindowFixture w;
    OpenScene(w);
    // With step 3 the limit is 27: 120 − 9 = 111 and so on to 30 − 9 = 21, then 21 / 3 = 7 and 7 /
    // 3. The last value has no exact binary form, and it is a double here but a long double in the
    // view, hence the tolerance.
    const double expected[] = {111, 102, 93, 84, 75, 66, 57, 48, 39, 30, 21, 7, 7.0 / 3};
    for (double scale : expected) {
        Click(w, "DaoBack");
        QVERIFY2(std::abs(static_cast<double>(w.session->View().ViewScale) - scale) < 1e-12,
                 qPrintable(QString::number(scale)));
    }
    // Zoom in is not the inverse of zoom out below the limit: 21 goes out to 7, but 7 comes in to
    // 7 + 3 · 3 = 16.
    w.session->ChangeView().ViewScale = 7;
    Click(w, "DaoForvard");
    QCOMPARE(w.session->View().ViewScale, 16.0L);

    // With step 1 a scale below 9 stays; with step 0.5 a scale below 4.5 doubles.
    w.Find<QSlider>("TrackBar")->setValue(1);
    // 8 is below 9 · 1, so the scale is divided by 1 and stays. In the next case 4 is below 9 ·
    // 0.5 = 4.5, and 4 / 0.5 = 8, so zooming out enlarges the scale.
    w.session->ChangeView().ViewScale = 8;
    Click(w, "DaoBack");
    QCOMPARE(w.session->View().ViewScale, 8.0L);
    w.Find<QSlider>("TrackBar")->setValue(0);
    w.session->ChangeView().ViewScale = 4;
    Click(w, "DaoBack");
    QCOMPARE(w.session->View().ViewScale, 8.0L);
}

void ViewNavigationTest::zoomOutSubtractsFromNineZoomStepsOnAndDividesBelow() {
    WindowFixture w;
    OpenScene(w);
    // Eight, nine and ten zoom steps of the start step 3 and of the bar's steps 0.5 and 7.
    const struct {
        int trackBar;  // -1: the start steps
        // The middle row of each three sits exactly on the limit and must still subtract: 27 − 9 =
        // 18, 4.5 − 1.5 = 3 and 63 − 21 = 42. The rows one step lower divide: 24 / 3, 4 / 0.5 and
        // 56 / 7 all give 8.
        long double scale, zoomedOut;
    } cases[] = {
        {-1, 24, 8},  {-1, 27, 18}, {-1, 30, 21}, {0, 4, 8},   {0, 4.5L, 3},
        {0, 5, 3.5L}, {5, 56, 8},   {5, 63, 42},  {5, 70, 49},
    };
    for (const auto& c : cases) {
        // Rows with −1 must come first: only the scale is set again in this loop, so once the bar
        // has moved the start steps are gone.
        if (c.trackBar >= 0) {
            w.Find<QSlider>("TrackBar")->setValue(c.trackBar);
        }
        w.session->ChangeView().ViewScale = c.scale;
        Click(w, "DaoBack");
        // Exact equality is possible because all these results, 3.5 included, have exact binary
        // forms.
        QVERIFY2(w.session->View().ViewScale == c.zoomedOut,
                 qPrintable(QString("%1 with step %2 gave %3")
                                .arg(static_cast<double>(c.scale))
                                .arg(static_cast<double>(w.session->View().ZoomStep))
                                .arg(static_cast<double>(w.session->View().ViewScale))));
    }
}

void ViewNavigationTest::wheelZoomsLikeTheZoomButtons() {
    // The same window zooms once by the wheel and once by the buttons, from the same scale; the
    // scale and the picture must come out the same.
    WindowFixture w;
    OpenScene(w);
    auto* view = w.Find<ui::ViewCanvas>("View");
    // A copy, not a reference: View() refers to the live state, which the first zoom would change,
    // and both halves of a case must begin from the same view.
    const view::ViewState start = w.session->View();
    const struct {
        int trackBar;  // -1: the start steps
        long double scale;
        std::vector<int> deltas;  // the wheel's events
        int notches;              // what they add up to: + in, - out
    } cases[] = {
        {-1, 120, {120}, 1},         {-1, 120, {-120, -120, -120}, -3},
        {-1, 5, {-120}, -1},          // below 9 steps zoom out divides
        {0, 4, {-240}, -2},           // one event of two notches
        {9, 40, {60, 60}, 1},         // half notches of a fine wheel add up
        {-1, 120, {60, -60, 50}, 0},  // last: it leaves part of a notch
    };
    for (const auto& c : cases) {
        if (c.trackBar >= 0) {
            w.Find<QSlider>("TrackBar")->setValue(c.trackBar);
        }
        w.session->ChangeView() = start;
        w.session->ChangeView().ViewScale = c.scale;
        for (const int delta : c.deltas) {
            Wheel(w, delta);
        }
        const long double byWheel = w.session->View().ViewScale;
        // Pending events are handled before the picture is taken, so that a repaint still waiting
        // is not missed. The second half does the same before its picture is compared.
        QCoreApplication::processEvents();
        // copy() gives the picture pixels of its own, so the button half cannot alter it.
        const QImage wheelPicture = view->Image().copy();
        const view::ViewState byWheelView = w.session->View();

        w.session->ChangeView() = start;
        w.session->ChangeView().ViewScale = c.scale;
        for (int n = 0; n < std::abs(c.notches); ++n) {
            Click(w, c.notches > 0 ? "DaoForvard" : "DaoBack");
        }
        // The centre, shift and angles are compared as well as the scale: the wheel must zoom
        // about the same point as the buttons, wherever the pointer is, and must not turn the
        // view.
        QCOMPARE(byWheel, w.session->View().ViewScale);
        QCOMPARE(byWheelView.CenterX, w.session->View().CenterX);
        QCOMPARE(byWheelView.CenterY, w.session->View().CenterY);
        QCOMPARE(byWheelView.ShiftX, w.session->View().ShiftX);
        QCOMPARE(byWheelView.ViewPsi, w.session->View().ViewPsi);
        QCOMPARE(byWheelView.ViewTeta, w.session->View().ViewTeta);
        QCOMPARE(byWheelView.ViewPhi, w.session->View().ViewPhi);
        QCoreApplication::processEvents();
        // 60 − 60 + 50 = 50 is short of 120, so no click is made for comparison and the scale must
        // be just what was set.
        if (c.notches == 0) {
            QCOMPARE(byWheel, c.scale);  // less than a notch in all: nothing changes
            continue;
        }
        QVERIFY2(wheelPicture == view->Image(), qPrintable(QString("scale %1 size %2x%3 vs %4x%5")
                                                               .arg(double(c.scale))
                                                               .arg(wheelPicture.width())
                                                               .arg(wheelPicture.height())
                                                               .arg(view->Image().width())
                                                               .arg(view->Image().height())));
        // Guards against both halves agreeing only because neither of them zoomed.
        QVERIFY(byWheel != c.scale);
    }
}

void ViewNavigationTest::padButtonsAndParameterBoxesHaveTooltips() {
    WindowFixture w;
    OpenScene(w);
    // The signs do not follow the names: for Teta and Psi the name ending in 1 is the plus
    // direction, for Phi it is the minus. The table of turns in padTurnsTheSceneViewOrTheFigure
    // has the same reversal.
    const struct {
        const char* button;
        const char* tip;
    } pad[] = {
        {"DaoBack", "Zoom out"},
        {"DaoForvard", "Zoom in"},
        {"DaoTeta", "Turn about the x axis (\u2212)"},
        {"DaoTeta1", "Turn about the x axis (+)"},
        {"DaoPsi", "Turn about the y axis (\u2212)"},
        {"DaoPsi1", "Turn about the y axis (+)"},
        {"DaoPhi", "Turn about the z axis (+)"},
        {"DaoPhi1", "Turn about the z axis (\u2212)"},
        {"DaoStop", "Stop the spin"},
    };
    for (const auto& [button, tip] : pad) {
        QCOMPARE(w.Find<QToolButton>(button)->toolTip(), QString::fromUtf8(tip));
    }
    // A value wider than its 25-pixel box is shown whole in the tooltip, also after typing.
    {
        // The inner block ends the scoped change before the box is looked at, so the checks see
        // the box after the change is complete.
        ui::Session::ScopedChange change(*w.session);
        w.session->ChangeState(ui::Change::Parameters).B1 = 2.718281828459045L;
    }
    auto* b1 = w.Find<QLineEdit>("EditB1");
    QCOMPARE(b1->toolTip(), b1->text());
    QVERIFY(b1->toolTip().startsWith("2.718281828459"));
    // Makes sure the value really is too wide; if it fitted, the tooltip check would show nothing
    // about cut-off text.
    QVERIFY(b1->fontMetrics().horizontalAdvance(b1->toolTip()) > b1->width());
    b1->setFocus();
    b1->selectAll();
    // No Tab or Enter follows, so the tooltip must follow the typing itself and not wait for the
    // value to be committed.
    QTest::keyClicks(b1, "3.14159");
    QCOMPARE(b1->toolTip(), QString("3.14159"));
    QCOMPARE(w.Find<QLineEdit>("EditDT")->toolTip(), w.Find<QLineEdit>("EditDT")->text());
}

void ViewNavigationTest::trackBarSetsTheStepsWithoutRedrawing() {
    WindowFixture w;
    OpenScene(w);
    auto* bar = w.Find<QSlider>("TrackBar");
    QCOMPARE(bar->value(), 5);
    // The bar stands at 5, whose zoom step is 7, while the view starts with 3. Setting the bar to
    // 5 is therefore not the same as leaving it alone.
    QCOMPARE(w.session->View().ZoomStep, 3.0L);  // until the bar first moves
    const struct {
        int position;
        long double angle, zoom;
    } table[] = {{0, 0.0005L, 0.5L}, {1, 0.001L, 1}, {2, 0.002L, 2}, {3, 0.003L, 3},
                 {4, 0.005L, 5},     {5, 0.01L, 7},  {6, 0.05L, 10}, {7, 0.1L, 15},
                 {8, 0.5L, 20},      {9, 1, 30},     {10, 2, 50}};
    const QImage before = w.Find<ui::ViewCanvas>("View")->Image();
    for (const auto& row : table) {
        // A slider set to the value it already has emits no valueChanged. The row for 5, where the
        // bar starts, goes by way of 4 so that its last setValue is a true move.
        bar->setValue(row.position == 5 ? 4 : row.position);
        bar->setValue(row.position);
        QCOMPARE(w.session->View().AngleStep, row.angle);
        QCOMPARE(w.session->View().ZoomStep, row.zoom);
    }
    QCOMPARE(w.Find<ui::ViewCanvas>("View")->Image(), before);
}

void ViewNavigationTest::padTurnsTheSceneViewOrTheFigure() {
    WindowFixture w;
    OpenScene(w);
    const view::ViewState& v = w.session->View();
    const struct {
        const char* button;
        // A pointer to member lets one loop check three different angles; `v` refers to the live
        // state, so `v.*(p.angle)` is read anew after each click.
        long double view::ViewState::*angle;
        long double sign;
    } pad[] = {
        {"DaoTeta", &view::ViewState::ViewTeta, -1}, {"DaoTeta1", &view::ViewState::ViewTeta, 1},
        {"DaoPsi", &view::ViewState::ViewPsi, -1},   {"DaoPsi1", &view::ViewState::ViewPsi, 1},
        {"DaoPhi", &view::ViewState::ViewPhi, 1},    {"DaoPhi1", &view::ViewState::ViewPhi, -1}};
    for (const auto& p : pad) {
        const long double before = v.*(p.angle);
        Click(w, p.button);
        QCOMPARE(v.*(p.angle), before + p.sign * 0.01L);
        // A click is a single turn: it must leave no spin that the timer would carry on.
        QVERIFY(v.SpinTeta == 0 && v.SpinPsi == 0 && v.SpinPhi == 0);
    }
    w.Find<QSlider>("TrackBar")->setValue(9);  // one radian per click
    // Screen positions are whole pixels, and a turn of 0.01 could round to the same one. That is
    // why the bar is set to a full radian first.
    const int screenX = v.ScreenX[1];
    Click(w, "DaoPhi");
    QVERIFY(v.ScreenX[1] != screenX);  // the view was redrawn with the new angle
    // Brings the angle step back to 0.01, which the sine at the end of this test relies on.
    w.Find<QSlider>("TrackBar")->setValue(5);
    QCOMPARE(w.State().X[1], 0.5L);  // the scene itself never turns

    // On the figure the points themselves turn, and the view angles stay.
    w.form->findChild<QAction*>("Spiral1")->trigger();
    const long double teta = v.ViewTeta;
    const long double z2 = w.State().ShownZ[2];
    Click(w, "DaoPsi1");  // a turn about y moves point 2 (1, 0, 0) out of z = 0
    QCOMPARE(v.ViewTeta, teta);
    QVERIFY(w.State().ShownZ[2] != z2);
    // For a turn by c about y, z' = −sin c · x when z is 0. With x = 1 and c = 0.01 that is about
    // −0.0099998, so adding sin c must leave nearly zero.
    QVERIFY(std::abs(static_cast<double>(w.State().ShownZ[2] + std::sin(0.01L))) < 1e-12);
}

void ViewNavigationTest::dragsTurnAndZoomInSceneMode() {
    WindowFixture w;
    OpenScene(w);
    const view::ViewState& v = w.session->View();
    Drag(w, Qt::LeftButton, {100, 50}, {110, 55});
    // Ten pixels right give −10 · 0.01 = −0.1 about z, and five down give +0.05 about x: one angle
    // step per pixel, with opposite signs.
    QCOMPARE(v.ViewPhi, -10 * 0.01L);
    QCOMPARE(v.ViewTeta, 5 * 0.01L);
    Drag(w, Qt::MiddleButton, {100, 50}, {100, 50});  // any other button turns like the left
    QCOMPARE(v.ViewPhi, -10 * 0.01L);
    Drag(w, Qt::RightButton, {100, 50}, {104, 100});
    // A drag zooms by one zoom step per pixel and does not use the buttons' division: 50 down
    // gives 120 − 150 = −30, so the scale can pass through zero.
    QCOMPARE(v.ViewScale, 120 - 50 * 3.0L);
    QCOMPARE(v.ViewPsi, -4 * 0.01L);
    QVERIFY(v.SpinTeta == 0 && v.SpinPsi == 0 && v.SpinPhi == 0);
}

void ViewNavigationTest::dragOverTheFigureWithShowSpinKeepsItTurning() {
    WindowFixture w;
    w.Open();  // the figure
    const view::ViewState& v = w.session->View();
    w.form->findChild<QAction*>("ShowSpin")->trigger();
    QVERIFY(w.session->SpinOn());
    // The drag is level, so only the spin about z is set, to −0.1.
    Drag(w, Qt::LeftButton, {100, 50}, {110, 50});
    QCOMPARE(v.SpinPhi, -(10 * 0.01L));

    // Every timer tick turns the figure by the spin once more.
    const long double x2 = w.State().ShownX[2];
    const long double y2 = w.State().ShownY[2];
    // The tick is called directly, so the test need not wait for the real timer and knows how many
    // turns it asked for.
    w.form->TimerTimer();
    const long double turned = w.State().ShownX[2];
    // A turn by c about z: x' = cos c · x − sin c · y, with c = −0.1.
    const long double expected = std::cos(-0.1L) * x2 - std::sin(-0.1L) * y2;
    QVERIFY(std::abs(static_cast<double>(turned - expected)) < 1e-12);
    w.form->TimerTimer();
    QVERIFY(w.State().ShownX[2] != turned);

    Click(w, "DaoStop");
    QVERIFY(v.SpinTeta == 0 && v.SpinPsi == 0 && v.SpinPhi == 0);
    const long double stopped = w.State().ShownX[2];
    // The figure standing still after a further tick shows that DaoStop ended the motion, not only
    // that the spin fields read zero.
    w.form->TimerTimer();
    QCOMPARE(w.State().ShownX[2], stopped);

    // Without ShowSpin a drag turns the figure once.
    w.form->findChild<QAction*>("ShowSpin")->trigger();
    Drag(w, Qt::LeftButton, {100, 50}, {110, 50});
    QCOMPARE(v.SpinPhi, 0.0L);
}

void ViewNavigationTest::panShortcutsWorkWithTheFocusInAnEditBox() {
    WindowFixture w;
    OpenScene(w);
    const view::ViewState& v = w.session->View();
    const int screenX = v.ScreenX[1];
    // Wherever the focus is outside the commentary: a parameter box, the listing, the window.
    QWidget* const targets[] = {w.Find<QLineEdit>("EditB1"), w.Find<QTableView>("DaonsTable"),
                                w.form.get()};
    const struct {
        Qt::Key key;
        long double dx, dy;
    } pans[] = {
        {Qt::Key_Left, -5, 0}, {Qt::Key_Right, 5, 0}, {Qt::Key_Up, 0, -5}, {Qt::Key_Down, 0, 5}};
    auto* box = w.Find<QLineEdit>("EditB1");
    for (QWidget* target : targets) {
        target->setFocus();
        // A line edit would itself take Ctrl+Left and Ctrl+Right as word moves. Finding the cursor
        // still at 1 after the pans shows that the box never got the keys.
        box->setCursorPosition(1);
        for (const auto& pan : pans) {
            // The four pans cancel out, so the shift is back at 0 after each target, and the
            // single Ctrl+Left after the loop gives exactly −5.
            const long double x = v.ShiftX, y = v.ShiftY;
            QTest::keyClick(target, pan.key, Qt::ControlModifier);
            QVERIFY2(v.ShiftX == x + pan.dx && v.ShiftY == y + pan.dy,
                     qPrintable(target->objectName()));
        }
        QCOMPARE(box->cursorPosition(), 1);
    }
    QTest::keyClick(box, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(v.ShiftX, -5.0L);
    // One unit of shift is one pixel on the screen, and the view has been redrawn with it.
    QCOMPARE(v.ScreenX[1], screenX - 5);
}

void ViewNavigationTest::ctrlArrowsInTheCommentaryMoveItsCursor() {
    WindowFixture w;
    OpenScene(w);
    const view::ViewState& v = w.session->View();
    // The commentary's page must be in front first, since a hidden widget cannot take the focus.
    w.Find<QTabWidget>("PageControl")->setCurrentIndex(1);
    auto* memo = w.Find<QPlainTextEdit>("Comment");
    // Paragraphs start at 0, 17 and 34; the text ends at 44. 23 is the space after "second".
    memo->setPlainText("alpha beta gamma\nsecond line here\nthird line");
    memo->setFocus();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers select = Qt::ControlModifier | Qt::ShiftModifier;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Up goes to the start of the paragraph, or to the previous one when already there (23 to
        // 17, 17 to 0). Down goes to the next start, or to the end of the text in the last
        // paragraph (40 to 44). With Shift the anchor stays at 23; without it the anchor moves
        // along.
        int from, to, anchor;
    } moves[] = {
        {Qt::Key_Left, ctrl, 23, 17, 17},   {Qt::Key_Right, ctrl, 23, 24, 24},
        {Qt::Key_Up, ctrl, 23, 17, 17},     {Qt::Key_Up, ctrl, 17, 0, 0},
        {Qt::Key_Down, ctrl, 23, 34, 34},   {Qt::Key_Down, ctrl, 40, 44, 44},
        {Qt::Key_Home, ctrl, 23, 0, 0},     {Qt::Key_End, ctrl, 23, 44, 44},
        {Qt::Key_Left, select, 23, 17, 23}, {Qt::Key_Right, select, 23, 24, 23},
        {Qt::Key_Up, select, 23, 17, 23},   {Qt::Key_Down, select, 23, 34, 23},
        {Qt::Key_Home, select, 23, 0, 23},  {Qt::Key_End, select, 23, 44, 23},
    };
    for (const auto& move : moves) {
        QTextCursor cursor = memo->textCursor();
        // setPosition moves the anchor too, so a selection left by the row before is dropped.
        cursor.setPosition(move.from);
        memo->setTextCursor(cursor);
        QTest::keyClick(memo, move.key, move.modifiers);
        const QString what = QString("key %1 from %2").arg(move.key, 0, 16).arg(move.from);
        QVERIFY2(memo->textCursor().position() == move.to, qPrintable(what));
        QVERIFY2(memo->textCursor().anchor() == move.anchor, qPrintable(what));
        // The shift staying at zero shows that the memo kept the key and the view did not pan as
        // well.
        QVERIFY2(v.ShiftX == 0 && v.ShiftY == 0, qPrintable(what));
    }
    QCOMPARE(memo->toPlainText(), QString("alpha beta gamma\nsecond line here\nthird line"));
    QVERIFY(memo->hasFocus());

    // Out of the memo the keys pan again.
    w.Find<QLineEdit>("EditB1")->setFocus();
    QTest::keyClick(w.Find<QLineEdit>("EditB1"), Qt::Key_Right, ctrl);
    QCOMPARE(v.ShiftX, 5.0L);
}

void ViewNavigationTest::moveToCenterKeepsTheAngles() {
    WindowFixture w;
    OpenScene(w);
    const view::ViewState& v = w.session->View();
    Click(w, "DaoTeta");
    Click(w, "DaoBack");
    // Angle, scale and shift are disturbed before F8. The scale must come back to 120 and the
    // shift to zero, while the angle keeps its −0.01 from the click.
    w.form->viewNavigation().Right1Click();
    QTest::keyClick(w.form.get(), Qt::Key_F8);
    QCOMPARE(v.ViewScale, 120.0L);
    QCOMPARE(v.ShiftX, 0.0L);
    QCOMPARE(v.ShiftY, 0.0L);
    QCOMPARE(v.ViewTeta, -0.01L);
}

void ViewNavigationTest::resizeLaysOutTheBottomPanel() {
    WindowFixture w;
    OpenScene(w);
    auto* pages = w.Find<QTabWidget>("PageControl");
    auto* table = w.Find<QTableView>("DaonsTable");
    const int narrowest = ui::MinimumColumnWidth(*table);
    // The window grows and then shrinks, so the layout must work in both directions. At 604 the
    // left part is 604 − 243 = 361 wide, the file name box 359 and the pages 356.
    for (int width : {604, 900, 520}) {
        w.form->resize(width, 500);
        QCoreApplication::processEvents();
        const int left = w.Find<QWidget>("Panel1")->x();
        QCOMPARE(left, w.form->centralWidget()->width() - 243);
        QCOMPARE(w.form->centralWidget()->width(), width);
        QCOMPARE(w.Find<QLineEdit>("FName")->width(), left - 2);
        QCOMPARE(pages->width(), left - 5);
        // The grid and the memo fill their pages, within the page control.
        for (const char* name : {"DaonsTable", "Comment"}) {
            QWidget* filler = w.Find<QWidget>(name);
            // A tab widget shows one page at a time, so each page is brought forward and its
            // events handled before its filler is measured.
            pages->setCurrentWidget(filler->parentWidget());
            QCoreApplication::processEvents();
            QCOMPARE(filler->geometry(), filler->parentWidget()->rect());
            QVERIFY(
                pages->rect().contains(QRect(filler->mapTo(pages, QPoint(0, 0)), filler->size())));
            QVERIFY(filler->width() >= left - 5 - 8);
        }
        pages->setCurrentIndex(0);
        // The columns follow the window, but not below the room for any number.
        QCOMPARE(table->horizontalHeader()->defaultSectionSize(),
                 std::max(narrowest, (left - 35) / 6));
        // The value columns share the rows' width, none narrower than that.
        const QHeaderView* header = table->horizontalHeader();
        const int rows = table->viewport()->width();
        int columns = 0;
        for (int column = 0; column < 3; ++column) {
            QVERIFY(header->sectionSize(column) >= header->defaultSectionSize());
            QVERIFY(header->sectionSize(column) >= rows / 3);
            columns += header->sectionSize(column);
        }
        // The three columns either fill the rows exactly, or are wider because they may not shrink
        // further: at 54 each they take 162, more than rows of 150 would hold.
        QVERIFY2(columns == rows ||
                     (columns > rows && header->sectionSize(0) == header->defaultSectionSize()),
                 qPrintable(QStringLiteral("columns %1 in rows %2").arg(columns).arg(rows)));
        // The view fills the window above the panel, and the centre follows.
        QCOMPARE(w.Find<ui::ViewCanvas>("View")->height(), w.Find<QWidget>("Pan")->y());
        // This is half the frame's width with halves rounded to the even number: 605 gives 303 − 1
        // = 302, and 603 gives 302 with nothing taken off.
        QCOMPARE(w.session->View().CenterX,
                 (w.form->frameGeometry().width() + 1) / 2 -
                     ((w.form->frameGeometry().width() % 4) == 1 ? 1 : 0));
    }
    // At the first size the columns are the layout's own, (L - 35) / 6, which has the room.
    w.form->resize(604, 431);
    QCoreApplication::processEvents();
    // Checks that the lower limit does not apply at this size; otherwise the next comparison would
    // not be testing the formula.
    QVERIFY((604 - 243 - 35) / 6 >= narrowest);
    QCOMPARE(table->horizontalHeader()->defaultSectionSize(), (604 - 243 - 35) / 6);
    // A window widened while the commentary is shown: the listing's columns share its new width
    // when it is shown again.
    const int before = table->horizontalHeader()->sectionSize(0);
    // The listing is hidden during the resize, so its columns can take the new width only when its
    // page comes back.
    pages->setCurrentIndex(1);
    QCoreApplication::processEvents();
    w.form->resize(900, 431);
    QCoreApplication::processEvents();
    pages->setCurrentIndex(0);
    QCoreApplication::processEvents();
    QVERIFY(table->horizontalHeader()->sectionSize(0) > before);
    // The first column gets a third of the rows' width, rounded down.
    QCOMPARE(table->horizontalHeader()->sectionSize(0), table->viewport()->width() / 3);
}

QTEST_MAIN(ViewNavigationTest)
#include "view_navigation_test.moc"
