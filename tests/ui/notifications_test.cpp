// Every command of the window tells the session's followers once what it changed, and only
// that: one table, one row per command, driven through the widgets as the user drives them.

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::Trigger;
using kelvarin::testing::WindowFixture;
using ui::Change;
using ui::Changes;

namespace {

// Checks which change notices the session emits for each user command. A table pairs each command
// with the exact list of notices and the number of error messages it must cause. The loop gives
// every row a new window opened on the two-body scene built here, runs the row's preparation, then
// attaches a signal spy, runs the command and compares. The order matters: whatever is emitted
// while opening or arranging comes before the spy and is not counted.
Scene TwoTaons() {
    Scene s = RunnableScene();
    PlaceTaon(s, 1, 0.3L, 0, 0, 0.1L, 0.2L, 0);
    PlaceTaon(s, 2, -0.3L, 0, 0, 0, -0.1L, 0);
    return s;
}

// Looks the widget up by the common button base class, so push buttons, check boxes and tool
// buttons all fit. click() emits its signals before it returns and does nothing on a disabled
// button.
void Click(WindowFixture& w, const char* button) {
    w.Find<QAbstractButton>(button)->click();
}

// Text in a box as if typed, the box keeping the focus.
void Typed(WindowFixture& w, const char* box, const char* text) {
    QLineEdit* edit = w.Find<QLineEdit>(box);
    edit->setText(QString::fromLatin1(text));
    // setText clears the modified flag, so it has to be set afterwards for the box to look edited
    // by a user.
    edit->setModified(true);
}

struct CommandCase {
    const char* name;
    std::function<void(WindowFixture&)> arrange;  // before the notices are counted
    std::function<void(WindowFixture&)> command;
    // One entry per emission, in order: {A | B} is a single notice carrying two flags, {A, B}
    // would be two notices, and {} demands silence.
    QList<Changes> notices;
    int errors = 0;
};

}  // namespace

class NotificationsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyCommandTellsOnceWhatItChanged();
};

void NotificationsTest::everyCommandTellsOnceWhatItChanged() {
    const auto none = [](WindowFixture&) {};
    const CommandCase cases[] = {
        {"Open",
         [](WindowFixture& w) {
             w.dialogs.openAnswers.push_back(QString::fromStdString(w.folder.File("s.kvrn")));
         },
         [](WindowFixture& w) { Trigger(w, "Open1"); },
         {Change::Mode | Change::Taons | Change::Parameters | Change::StepCount |
          Change::FileName}},
        {"Save", none, [](WindowFixture& w) { Trigger(w, "Save1"); }, {}},
        {"Save As",
         [](WindowFixture& w) {
             w.dialogs.saveAnswers.push_back(QString::fromStdString(w.folder.File("t.kvrn")));
         },
         [](WindowFixture& w) { Trigger(w, "Saveas1"); },
         {Change::FileName}},
        {"zero the velocities, the save cancelled",
         none,
         [](WindowFixture& w) { Click(w, "Null00"); },
         {Change::Taons | Change::RunState}},
        {"Spiral", none, [](WindowFixture& w) { Trigger(w, "Spiral1"); }, {Change::Mode}},
        {"Taons",
         none,
         [](WindowFixture& w) { Trigger(w, "Daons1"); },
         {Change::Mode | Change::Taons | Change::Parameters | Change::FileName}},
        {"Single Step",
         none,
         [](WindowFixture& w) { Trigger(w, "SingleStep"); },
         {Change::Steps | Change::StepCount}},
        {"Go", none, [](WindowFixture& w) { Click(w, "Go"); }, {Change::RunState}},
        {"turn", none, [](WindowFixture& w) { Click(w, "DaoTeta1"); }, {Change::View}},
        {"shift", none, [](WindowFixture& w) { Trigger(w, "Right1"); }, {Change::View}},
        {"zoom out", none, [](WindowFixture& w) { Click(w, "DaoBack"); }, {Change::View}},
        {"Show Numbers",
         none,
         [](WindowFixture& w) { Trigger(w, "ShowNumbersOfPoints"); },
         {Change::View}},
        {"Cool", none, [](WindowFixture& w) { Click(w, "Cool"); }, {Change::Options}},
        {"Show Listing", none, [](WindowFixture& w) { Click(w, "ShowList"); }, {Change::Options}},
        {"a parameter box left",
         none,
         [](WindowFixture& w) {
             QLineEdit* box = w.Find<QLineEdit>("EditA1");
             box->setFocus(Qt::MouseFocusReason);
             QTest::keyClicks(box, "2");
             // Moving the focus away is what ends the edit; typing alone leaves the box
             // unfinished.
             w.Find<QLineEdit>("EditB1")->setFocus(Qt::MouseFocusReason);
             QCoreApplication::processEvents();
         },
         {Change::Parameters}},
        // The first box is taken over, the second fails: the run does not start, the message
        // is shown, and what was taken over is told all the same.
        {"Go with a box that does not convert",
         [](WindowFixture& w) {
             Typed(w, "EditA1", "2.5");
             Typed(w, "EditB1", "x");
         },
         [](WindowFixture& w) { Click(w, "Go"); },
         {Change::Parameters},
         1},
        {"New, cancelled", none, [](WindowFixture& w) { Trigger(w, "New1"); }, {}},
    };
    for (const CommandCase& c : cases) {
        // A new fixture per row, so no mode, file name or running state leaks from one command
        // into the next.
        WindowFixture w;
        w.WriteStartFile(w.WriteScene("s.kvrn", TwoTaons()));
        w.Open();
        // Delivers what opening the window left queued, so that it cannot reach the spy later.
        QCoreApplication::processEvents();
        c.arrange(w);
        QSignalSpy notices(w.session.get(), &ui::Session::changed);
        c.command(w);
        QList<Changes> told;
        for (const QList<QVariant>& notice : notices) {
            // Argument 0 of the signal holds the flags; the order of emission is kept.
            told << notice.at(0).value<Changes>();
        }
        // Compares length, order and flags, so the same notice sent twice fails too. A failed
        // check returns from the function, and the rows after it are not run.
        QVERIFY2(told == c.notices, c.name);
        QVERIFY2(w.dialogs.errors.size() == c.errors, c.name);
        if (!w.session->Stopped()) {
            Click(w, "Go");  // the run started here ends here
        }
    }
}

// Supplies main with an application object, which widgets need.
QTEST_MAIN(NotificationsTest)
#include "notifications_test.moc"
