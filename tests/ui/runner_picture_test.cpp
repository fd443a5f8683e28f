// The window's exported view against the runner's picture of the same scene, view and size.

#include <QAction>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <string>

#include "render/render.h"
#include "ui/view/view_canvas.h"
#include "view/projection.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::WindowFixture;

namespace {

// Taons of all three groups spread over the view, some off its edges.
Scene SpreadScene() {
    Scene s;
    s.DT = 0.001L;
    PlaceTaon(s, 1, 0.3L, 0.1L, -0.2L);
    PlaceTaon(s, 2, -1.1L, 0.4L, 0.5L);
    PlaceTaon(s, 3, 2.7L, -0.3L, 0.1L);  // beyond the right edge at the start view
    PlaceTaon(s, 51, 0, -0.4L, 0.2L);
    PlaceTaon(s, 52, 0.9L, 0.9L, 0.9L);
    PlaceTaon(s, 81, -0.6L, -0.2L, -0.7L);
    PlaceTaon(s, 100, 0.05L, 0.05L, 0.05L);
    return s;
}

// The window centres its view on half its outer width, frame included, where the runner centres
// on the middle of the picture; the offscreen platform's frame moves the window's centre by two
// pixels. The same view is the window's with the centre on the middle of its view area.
void CentreOnTheViewArea(WindowFixture& w) {
    const QSize area = w.form->controls().View->size();
    view::UpdateViewCenter(w.session->ChangeView(), area.width(), area.height());
    w.form->DrawScene();
}

QImage Exported(WindowFixture& w, const std::string& name) {
    const std::string path = w.folder.File(name);
    w.dialogs.imageAnswers.push_back(QString::fromStdString(path));
    w.form->findChild<QAction*>("ExportImage")->trigger();
    QImage image;
    if (!w.dialogs.errors.isEmpty() || !image.load(QString::fromStdString(path), "PNG")) {
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage RunnerPicture(WindowFixture& w, const std::string& scene, const QStringList& options,
                     const std::string& name) {
    const QString path = QString::fromStdString(w.folder.File(name));
    QProcess runner;
    runner.start(QStringLiteral(KELVARIN_CLI),
                 QStringList{QStringLiteral("render"), QString::fromStdString(scene),
                             QStringLiteral("--png"), path} +
                     options);
    if (!runner.waitForFinished(20000) || runner.exitCode() != 0) {
        qWarning("%s", runner.readAllStandardError().constData());
        return {};
    }
    QImage image;
    if (!image.load(path, "PNG")) {
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class RunnerPictureTest : public QObject {
    Q_OBJECT

  private slots:
    void startViewIsTheRunnersDefaultPicture();
    void turnedViewIsTheRunnersPictureOfThatView();
};

void RunnerPictureTest::startViewIsTheRunnersDefaultPicture() {
    WindowFixture w;
    const std::string scene = w.WriteScene("spread.kvrn", SpreadScene());
    w.WriteStartFile(scene);
    w.Open();
    QVERIFY(!w.session->ImageMode());
    // The runner's default size is the window's view area at start-up.
    QCOMPARE(w.form->controls().View->size(), QSize(render::DefaultWidth, render::DefaultHeight));

    CentreOnTheViewArea(w);
    const QImage window = Exported(w, "window.png");
    QVERIFY(!window.isNull());
    const QImage runner = RunnerPicture(w, scene, {}, "runner.png");
    QVERIFY(!runner.isNull());
    QCOMPARE(runner, window);
    // Not two black pictures: the taons are in them.
    QImage black(window.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    QVERIFY(window != black);
}

void RunnerPictureTest::turnedViewIsTheRunnersPictureOfThatView() {
    WindowFixture w;
    const std::string scene = w.WriteScene("spread.kvrn", SpreadScene());
    w.WriteStartFile(scene);
    w.Open();
    view::ViewState& view = w.session->ChangeView();
    view.ViewPhi = 0.3L;
    view.ViewTeta = -0.2L;
    view.ViewScale = 150;
    CentreOnTheViewArea(w);
    const QImage window = Exported(w, "window.png");
    QVERIFY(!window.isNull());
    const QSize size = window.size();
    const QImage runner = RunnerPicture(
        w, scene,
        {QStringLiteral("--size"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
         QStringLiteral("--view=0.3,-0.2,150")},
        "runner.png");
    QCOMPARE(runner, window);
    // The turn moved the picture: the start view's differs.
    const QImage start = RunnerPicture(w, scene, {}, "start.png");
    QVERIFY(!start.isNull());
    QVERIFY(start != window);
}

QTEST_MAIN(RunnerPictureTest)
#include "runner_picture_test.moc"
