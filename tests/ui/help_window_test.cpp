// The help window opens beside the main window, sized to the room the screen leaves.
//
// Offscreen it runs on a 1280 × 1024 screen of its own; tests/ui/run_under_x.sh runs it again
// under a real X server, without and with a window manager.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <filesystem>

#include "ui/common/window_placement.h"
#include "ui/main/help_window.h"
#include "ui/main/main_form.h"
#include "wide_screen.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::WindowFixture;

namespace {

QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Side by side, level with each other, apart, and both wholly on the screen.
bool Beside(const QRect& main, const QRect& other, const QRect& screen) {
    const bool sideBySide = other.left() > main.right() || other.right() < main.left();
    const bool level = other.top() <= main.bottom() && other.bottom() >= main.top();
    return sideBySide && level && !main.intersects(other) && screen.contains(main) &&
           screen.contains(other);
}

}  // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void sizeBesideTakesTheRoomTheScreenLeaves();
    void helpOpensBesideTheMainWindowAndStaysWhereItIsPut();
};

void HelpWindowTest::sizeBesideTakesTheRoomTheScreenLeaves() {
    const QSize preferred(720, 560), minimum(480, 360);
    const QRect main(100, 50, 604, 431);
    const struct {
        QSize screen;
        QSize expected;
    } cases[] = {
        {{1332, 1024}, {720, 560}},  // just room for the preferred width: 604 + 8 + 720
        {{1331, 1024}, {719, 560}},  // a pixel short: a pixel narrower
        {{1400, 1024}, {720, 560}},  // more room: no wider than preferred
        {{1280, 1024}, {668, 560}}, {{1092, 1024}, {480, 560}},  // just room for the minimum
        {{1091, 1024}, {480, 560}},  // less: the minimum, beside as far as it goes
        {{400, 300}, {400, 300}},    // a screen smaller than the window
    };
    for (const auto& c : cases) {
        const QRect screen(QPoint(0, 0), c.screen);
        const QSize size = ui::SizeBeside(main, preferred, minimum, screen);
        QVERIFY2(size == c.expected, qPrintable(QStringLiteral("screen %1x%2 gave %3x%4")
                                                    .arg(c.screen.width())
                                                    .arg(c.screen.height())
                                                    .arg(size.width())
                                                    .arg(size.height())));
        // Wherever the two fit side by side, they are placed so.
        const ui::BesidePlaces places = ui::PlaceBeside(main, size, screen);
        const bool fits = main.width() + 8 + size.width() <= screen.width();
        QCOMPARE(Beside(QRect(places.main, main.size()), QRect(places.beside, size), screen),
                 fits && main.height() <= screen.height());
    }
}

void HelpWindowTest::helpOpensBesideTheMainWindowAndStaysWhereItIsPut() {
    WindowFixture w;
    Scene s = RunnableScene();
    PlaceTaon(s, 1, 0.3L, 0, 0);
    w.WriteStartFile(w.WriteScene("scene.kvrn", s));
    ui::MainForm& form = w.Open();
    const QRect screen = form.screen()->availableGeometry();
    QVERIFY(screen.width() >= 1280);
    const QSize mainSize = form.size();
    // Before the help opened, it covered the main window: the main window's place at the
    // screen's centre leaves less room than the help wants on either side.
    QVERIFY(form.frameGeometry().left() - screen.left() < 720 + 8);
    QVERIFY(screen.right() - form.frameGeometry().right() < 720 + 8);

    form.menu().Help1->trigger();
    QVERIFY(w.dialogs.errors.isEmpty());
    auto* help = form.findChild<ui::HelpWindow*>("HelpWindow");
    QVERIFY(help != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // Under a window manager the frames settle a little later.
    QTRY_VERIFY2_WITH_TIMEOUT(Beside(form.frameGeometry(), help->frameGeometry(), screen),
                              qPrintable("main " + Describe(form.frameGeometry()) + ", help " +
                                         Describe(help->frameGeometry())),
                              5000);
    QCOMPARE(form.size(), mainSize);
    // As wide as the room beside the main window, no less than a readable width.
    QVERIFY2(help->width() >= 480 && help->width() <= 720, qPrintable(Describe(help->geometry())));
    QVERIFY(help->height() >= 360 && help->height() <= 560);
    QVERIFY(!help->findChild<QTextBrowser*>("HelpBrowser")->toPlainText().isEmpty());

    // Moved by the user, it stays there when another language's page is asked for.
    help->move(help->pos() + QPoint(0, 40));
    QTRY_VERIFY(help->pos().y() > 0);
    const QPoint put = help->pos();
    const QString englishTitle = help->windowTitle();
    form.menu().PolHelp->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(help->pos(), put);
    QVERIFY(help->windowTitle() != englishTitle);

    // Closed and opened again, it is beside the main window again.
    help->close();
    form.menu().RusHelp->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QTRY_VERIFY2_WITH_TIMEOUT(Beside(form.frameGeometry(), help->frameGeometry(), screen),
                              qPrintable("main " + Describe(form.frameGeometry()) + ", help " +
                                         Describe(help->frameGeometry())),
                              5000);
}

int main(int argc, char** argv) {
    return kelvarin::testing::RunOnAWideScreen<HelpWindowTest>(argc, argv);
}

#include "help_window_test.moc"
