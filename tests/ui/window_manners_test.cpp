// How the windows behave on a desktop: the diagnostics window opens beside the main window, and
// after every dialog the main window has the keyboard again, so its shortcuts work at once.
//
// Offscreen it runs on a 1280 × 1024 screen of its own; tests/ui/run_under_x.sh runs it again
// under a real X server, without and with a window manager.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "ui/common/user_dialogs.h"
#include "ui/common/window_placement.h"
#include "ui/diagnostics/diagnostics_controller.h"
#include "ui/diagnostics/diagnostics_window.h"
#include "ui/main/main_form.h"
#include "ui/main/session.h"
#include "wide_screen.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::WindowFixture;

namespace {

// Closes the next modal window as the user would with Esc or Cancel, once it is up.
void CloseNextModal() {
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    });
    poll->start();
}

// Once the next modal window is up, lets it stand `milliseconds`, then closes it as the user
// would; `up` is told when it came up and `closing` just before it is closed.
void HoldNextModal(int milliseconds, std::function<void()> up, std::function<void()> closing) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        up();
        QTimer::singleShot(milliseconds, modal, [modal, closing] {
            closing();
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        });
    });
    poll->start();
}

// A main window with the real dialogs, on a scene that runs.
struct RealWindow {
    explicit RealWindow(WindowFixture& w) {
        Scene s = RunnableScene();
        PlaceTaon(s, 1, 0.3L, 0, 0, 0.1L, 0, 0);
        PlaceTaon(s, 2, -0.3L, 0, 0, -0.1L, 0, 0);
        w.WriteStartFile(w.WriteScene("scene.kvrn", s));
        session = std::make_unique<ui::Session>(w.StartFilePath());
        form = std::make_unique<ui::MainForm>(*session, dialogs);
        dialogs.SetParent(form.get());
        form->show();
    }
    ui::QtUserDialogs dialogs{nullptr};
    std::unique_ptr<ui::Session> session;
    std::unique_ptr<ui::MainForm> form;
};

}  // namespace

class WindowMannersTest : public QObject {
    Q_OBJECT

  private slots:
    void placesBesideOnEitherSideOrMakesRoom();
    void diagnosticsOpensBesideTheMainWindow();
    void shortcutsWorkAfterEveryDialog();
    void aRealDialogHoldsTheRun();
};

void WindowMannersTest::placesBesideOnEitherSideOrMakesRoom() {
    const QRect screen(0, 0, 1280, 1024);
    const QSize size(600, 700);
    const struct {
        QRect main;
        QPoint mainAfter, beside;
    } cases[] = {
        // Room at the right; at the left only; on neither side until the main window moves.
        {{10, 100, 604, 431}, {10, 100}, {622, 100}},
        {{68, 100, 604, 431}, {68, 100}, {680, 100}},  // just fits at the right
        {{80, 100, 604, 431}, {68, 100}, {680, 100}},  // 12 pixels short: the main window moves
        {{670, 100, 604, 431}, {670, 100}, {62, 100}},
        {{338, 296, 604, 431}, {68, 296}, {680, 296}},
        {{400, 296, 604, 431}, {608, 296}, {0, 296}},
        // Kept on the screen at the bottom.
        {{10, 800, 604, 200}, {10, 800}, {622, 324}},
    };
    for (const auto& c : cases) {
        const ui::BesidePlaces places = ui::PlaceBeside(c.main, size, screen);
        QCOMPARE(places.main, c.mainAfter);
        QCOMPARE(places.beside, c.beside);
        const QRect main(places.main, c.main.size());
        const QRect beside(places.beside, size);
        QVERIFY(!main.intersects(beside));
        QVERIFY(screen.contains(main) && screen.contains(beside));
    }
    // Too wide for both: on the wider side, on the screen.
    const ui::BesidePlaces wide = ui::PlaceBeside({100, 0, 604, 431}, {900, 600}, screen);
    QCOMPARE(wide.main, QPoint(100, 0));
    QCOMPARE(wide.beside, QPoint(380, 0));
}

void WindowMannersTest::diagnosticsOpensBesideTheMainWindow() {
    WindowFixture w;
    Scene s = RunnableScene();
    PlaceTaon(s, 1, 0.3L, 0, 0);
    w.WriteStartFile(w.WriteScene("scene.kvrn", s));
    ui::MainForm& form = w.Open();
    const QRect screen = form.screen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(1280, 1024));
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize mainSize = form.size();

    form.menu().Diagnostics->trigger();
    ui::DiagnosticsWindow* diagnostics = form.diagnostics().Window();
    QVERIFY(diagnostics != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(diagnostics));
    // Under a window manager the frames settle a little later.
    const auto apart = [&] {
        const QRect main = form.frameGeometry();
        const QRect beside = diagnostics->frameGeometry();
        const bool sideBySide = beside.left() > main.right() || beside.right() < main.left();
        const bool level = beside.top() <= main.bottom() && beside.bottom() >= main.top();
        return sideBySide && level && !main.intersects(beside) && screen.contains(main) &&
               screen.contains(beside);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(apart(),
                              qPrintable(QStringLiteral("main %1,%2 %3x%4, diagnostics "
                                                        "%5,%6 %7x%8")
                                             .arg(form.frameGeometry().x())
                                             .arg(form.frameGeometry().y())
                                             .arg(form.frameGeometry().width())
                                             .arg(form.frameGeometry().height())
                                             .arg(diagnostics->frameGeometry().x())
                                             .arg(diagnostics->frameGeometry().y())
                                             .arg(diagnostics->frameGeometry().width())
                                             .arg(diagnostics->frameGeometry().height())),
                              5000);
    QCOMPARE(form.size(), mainSize);
}

void WindowMannersTest::shortcutsWorkAfterEveryDialog() {
    WindowFixture w;
    RealWindow real(w);
    ui::MainForm& form = *real.form;
    // Without a window manager nothing activates a new window; the user's first click does.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* box = form.findChild<QLineEdit*>(QStringLiteral("EditA2"));
    box->setFocus();

    const struct {
        const char* what;
        std::function<void()> open;
    } dialogs[] = {
        {"File > Open by F3", [&] { QTest::keyClick(box, Qt::Key_F3); }},
        {"Save As", [&] { form.menu().Saveas1->trigger(); }},
        {"an error message", [&] { real.dialogs.ShowError(QStringLiteral("No luck")); }},
        {"a question", [&] { real.dialogs.AskYesNo(QStringLiteral("Really?")); }},
        {"Steps per Redraw", [&] { form.menu().StepsPerRedraw->trigger(); }},
        {"the editor by F2", [&] { QTest::keyClick(box, Qt::Key_F2); }},
        {"About", [&] { form.menu().About1->trigger(); }},
    };
    for (const auto& dialog : dialogs) {
        CloseNextModal();
        dialog.open();
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, dialog.what, 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::activeWindow() == &form, dialog.what, 5000);
        // F9 steps wherever the focus is in the window.
        const int before = real.session->StepCount();
        QWidget* focus =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &form;
        QTest::keyClick(focus, Qt::Key_F9);
        QVERIFY2(real.session->StepCount() == before + 1, dialog.what);
    }
}

void WindowMannersTest::aRealDialogHoldsTheRun() {
    WindowFixture w;
    RealWindow real(w);
    ui::MainForm& form = *real.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* go = form.findChild<QPushButton*>(QStringLiteral("Go"));
    const struct {
        const char* what;
        std::function<void()> open;
    } dialogs[] = {
        {"File > Open", [&] { form.menu().Open1->trigger(); }},
        {"an error message", [&] { form.dialogs().ShowError(QStringLiteral("No luck")); }},
    };
    go->click();
    for (const auto& dialog : dialogs) {
        QVERIFY(QTest::qWaitFor([&] { return real.session->StepCount() >= 3; }, 20000));
        int atUp = -1;
        int atClose = -1;
        QString look;
        HoldNextModal(
            400, [&] { atUp = real.session->StepCount(); },
            [&] {
                atClose = real.session->StepCount();
                look = go->text();
            });
        // Opened from a turn of the event loop, as the user's click is.
        QTimer::singleShot(0, &form, dialog.open);
        QTRY_VERIFY2_WITH_TIMEOUT(atClose >= 0, dialog.what, 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, dialog.what, 5000);
        QVERIFY2(atUp >= 3 && atClose == atUp,
                 qPrintable(QStringLiteral("%1: %2 steps when up, %3 when closed")
                                .arg(dialog.what)
                                .arg(atUp)
                                .arg(atClose)));
        QCOMPARE(look, QString("Stop"));
        // And the run goes on.
        QVERIFY2(QTest::qWaitFor([&] { return real.session->StepCount() >= atClose + 3; }, 20000),
                 dialog.what);
        QVERIFY(!real.session->Stopped());
    }
    go->click();
    QVERIFY(real.session->Stopped());
}

int main(int argc, char** argv) {
    return kelvarin::testing::RunOnAWideScreen<WindowMannersTest>(argc, argv);
}

#include "window_manners_test.moc"
