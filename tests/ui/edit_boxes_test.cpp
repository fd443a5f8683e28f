// Edit boxes as the user reads and leaves them: a text shows from its start.

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "storage/scene_record.h"
#include "ui/editor/edit_dlg.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::UseEditor;
using kelvarin::testing::WindowFixture;

namespace {

// A window on a runnable scene of two taons, saved as "s.kvrn" and named in the start file.
std::string OpenOnScene(WindowFixture& w, const std::string& name = "s.kvrn") {
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0, 0, 0);
    PlaceTaon(scene, 2, 0.1L, 0.2L, 0.3L);
    const std::string path = w.WriteScene(name, scene);
    w.WriteStartFile(path);
    w.Open();
    return path;
}

// Replaces a box's text key by key; the focus stays in the box.
void Type(QLineEdit* box, const QString& keys) {
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, keys);
}

// Leaves a box for the next control with Tab, then lets queued work run.
void TabOut(QLineEdit* box) {
    QTest::keyClick(box, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

void Trigger(WindowFixture& w, const char* action) {
    w.form->findChild<QAction*>(action)->trigger();
}

}  // namespace

class EditBoxesTest : public QObject {
    Q_OBJECT

  private slots:
    void textShowsFromItsStart();
};

void EditBoxesTest::textShowsFromItsStart() {
    const std::string longFolder(120, 'f');
    const struct {
        const char* what;
        std::function<QLineEdit*(WindowFixture&)> act;
        const char* text;  // what the box must hold; empty: any text longer than it shows
    } cases[] = {
        {"parameter box typed and left",
         [](WindowFixture& w) {
             auto* box = w.Find<QLineEdit>("EditA1");
             Type(box, "2.718");
             TabOut(box);
             return box;
         },
         "2.718"},
        {"parameter box written by Open while typed into",
         [](WindowFixture& w) {
             Scene scene = RunnableScene();
             scene.B3 = 2.718281828L;
             w.dialogs.openAnswers = {QString::fromStdString(w.WriteScene("e.kvrn", scene))};
             auto* box = w.Find<QLineEdit>("EditB3");
             Type(box, "7");
             Trigger(w, "Open1");
             return box;
         },
         "2.718281828"},
        {"file name of a scene in a deep folder",
         [&](WindowFixture& w) {
             std::filesystem::create_directories(w.folder.File(longFolder));
             w.dialogs.openAnswers = {
                 QString::fromStdString(w.WriteScene(longFolder + "/deep.kvrn", RunnableScene()))};
             Trigger(w, "Open1");
             return w.Find<QLineEdit>("FName");
         },
         ""},
        {"editor box typed and left",
         [](WindowFixture& w) {
             QLineEdit* box = nullptr;
             UseEditor(w, [&](ui::EditDlg& d) {
                 box = d.findChild<QLineEdit*>("EditX");
                 Type(box, "0.599626550446192");
                 TabOut(box);
             });
             return box;
         },
         "0.599626550446192"},
        {"editor distance result",
         [](WindowFixture& w) {
             QLineEdit* result = nullptr;
             UseEditor(w, [&](ui::EditDlg& d) {
                 const ui::DistanceCalculator& calculator = d.controls().Calculators[0];
                 calculator.Part1->setText("1");
                 calculator.Part2->setText("2");
                 calculator.Calculate->click();
                 result = calculator.Result;
             });
             return result;
         },
         "0.374165738677394"},  // sqrt(0.1² + 0.2² + 0.3²)
        {"editor file name",
         [](WindowFixture& w) {
             QLineEdit* name = nullptr;
             UseEditor(w, [&](ui::EditDlg& d) { name = d.findChild<QLineEdit*>("EditFileName"); });
             return name;
         },
         ""},
    };
    for (const auto& c : cases) {
        WindowFixture w;
        OpenOnScene(w);
        QLineEdit* box = c.act(w);
        QVERIFY2(w.dialogs.errors.isEmpty(), c.what);
        if (*c.text != '\0') {
            QCOMPARE(box->text(), QString(c.text));
        }
        QVERIFY2(box->cursorPosition() == 0, qPrintable(QString("%1: cursor at %2 in \"%3\"")
                                                            .arg(c.what)
                                                            .arg(box->cursorPosition())
                                                            .arg(box->text())));
    }
}

QTEST_MAIN(EditBoxesTest)
#include "edit_boxes_test.moc"
