// The session tells the windows what changed; the views, the listing, the parameter boxes, the
// counter and the run buttons follow it, and the logic reads the boxes' ticks from it.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::WindowFixture;

// Checks that edits made through the session reach the window's widgets only by way of the change
// notice, and that ticking a box reaches the session. Each test opens its own fixture window and
// finds widgets by object name. The first two make edits inside a ScopedChange, whose end sends
// the notice, and then read the widgets. The last goes the other way, from the check boxes to the
// session's flags.
class SessionTest : public QObject {
    Q_OBJECT

  private slots:
    void FollowersShowWhatTheSessionSaysChanged();
    void NothingFollowsWithoutANotice();
    void TheBoxesTicksAreTheSessions();
};

void SessionTest::FollowersShowWhatTheSessionSaysChanged() {
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("s.kvrn", RunnableScene()));
    w.Open();
    ui::Session& session = *w.session;
    auto cell = [&](int row, int column) {
        return w.Find<QTableView>("DaonsTable")->model()->index(row, column).data().toString();
    };
    // The rows share one window and run in order, so state carries over: "scene mode" turns off
    // the image mode that "figure mode" turned on.
    const struct {
        const char* name;
        ui::Changes change;
        std::function<void()> mutate;
        std::function<bool()> shown;
    } cases[] = {
        {"parameters", ui::Change::Parameters,
         [&] { session.ChangeState(ui::Change::Parameters).A2 = 7.25L; },
         [&] { return w.Find<QLineEdit>("EditA2")->text() == "7.25"; }},
        {"taons", ui::Change::Taons,
         [&] {
             Scene& s = session.ChangeState(ui::Change::Taons);
             s.Present[3] = 1;
             // Taon numbers start at 1 and table rows at 0, so taon 3 is read back from row 2,
             // with x in column 0 and z in column 2.
             SetTaon(s, 3, {.x = 1.5L, .y = -2, .z = 0.125L});
         },
         [&] { return cell(2, 0) == "1.5" && cell(2, 2) == "0.125"; }},
        {"step count", ui::Change::StepCount, [&] { session.SetStepCount(42); },
         [&] { return w.Find<QLabel>("LTime")->text() == "42"; }},
        {"figure mode", ui::Change::Mode, [&] { session.SetImageMode(true); },
         [&] {
             return !w.Find<QPushButton>("Go")->isEnabled() &&
                    w.Find<QToolButton>("Null00")->isEnabled();
         }},
        {"scene mode", ui::Change::Mode, [&] { session.SetImageMode(false); },
         [&] {
             return w.Find<QPushButton>("Go")->isEnabled() &&
                    w.Find<QToolButton>("Null00")->isEnabled();
         }},
    };
    QSignalSpy notices(&session, &ui::Session::changed);
    for (const auto& c : cases) {
        ui::Session::ScopedChange command(session);
        c.mutate();
        // Ended by hand because the destructor would run only after the checks below, too late for
        // the widgets to have followed.
        command.End();
        QVERIFY2(c.shown(), c.name);
        QCOMPARE(notices.constLast().at(0).value<ui::Changes>(), c.change);
    }
    // One notice per row: the destructor after End() must not send a second.
    QCOMPARE(notices.count(), int(std::size(cases)));
}

void SessionTest::NothingFollowsWithoutANotice() {
    // The followers show the session's state when told, not the widgets' guesses: a change
    // without a notice stays unseen until one comes.
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("s.kvrn", RunnableScene()));
    w.Open();
    const QString before = w.Find<QLineEdit>("EditB3")->text();
    w.ArrangeState().B3 = 9.5L;  // recorded as no change at all
    QCOMPARE(w.Find<QLineEdit>("EditB3")->text(), before);
    {
        ui::Session::ScopedChange command(*w.session);
        // A notice about taons alone must not refill the parameter boxes, though B3 already
        // differs in the state.
        w.session->ChangeState(ui::Change::Taons);
    }
    QCOMPARE(w.Find<QLineEdit>("EditB3")->text(), before);
    {
        ui::Session::ScopedChange command(*w.session);
        // Called only to record the change; the 9.5 expected below was written earlier through
        // ArrangeState.
        w.session->ChangeState(ui::Change::Parameters);
        // Nothing is told before the command ends.
        QCOMPARE(w.Find<QLineEdit>("EditB3")->text(), before);
    }
    QCOMPARE(w.Find<QLineEdit>("EditB3")->text(), QString("9.5"));
}

void SessionTest::TheBoxesTicksAreTheSessions() {
    WindowFixture w;
    w.Open();
    for (const char* name : {"Cool", "ShowList"}) {
        auto* box = w.Find<QCheckBox>(name);
        const auto flag = [&] {
            return QString(name) == "Cool" ? w.session->Cool() : w.session->ShowListing();
        };
        QVERIFY(!flag());
        // A check box reacts only over its indicator and label, so the click lands near the left
        // edge at mid-height.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QVERIFY2(flag(), name);
        // setChecked emits toggled but not clicked, so the session has to follow changes made by
        // code too.
        box->setChecked(false);
        QVERIFY2(!flag(), name);
    }
}

QTEST_MAIN(SessionTest)
#include "session_test.moc"
