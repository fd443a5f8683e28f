// The start file is a memory, not a precondition: with a start file that cannot be written every
// command that opens or saves a scene completes, every name follows the file read or written,
// and the user is told once why the scene will not be remembered.

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "storage/comment_file.h"
#include "ui/editor/edit_dlg.h"
#include "ui/storage/file_commands.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::ReadBytes;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::Trigger;
using kelvarin::testing::UseEditor;
using kelvarin::testing::WindowFixture;
using kelvarin::testing::WriteBytes;
namespace fs = std::filesystem;

namespace {

Scene SceneWithA1(Extended a1) {
    Scene s = RunnableScene();
    s.A1 = a1;
    PlaceTaon(s, 1, 0.25L, 0, 0, 0.1L, 0, 0);
    return s;
}

QString NotRemembered(WindowFixture& w, const QString& reason) {
    return "Cannot write " + QString::fromStdString(w.StartFilePath()) + ": " + reason +
           "\nThe scenes you open and save will not be remembered for the next start.";
}

// Ways a start file cannot be written, each with its reason. The superuser writes through
// permissions, so the ways are ones nobody can write through.
enum class Fault { Folder, UnderAFile };

void Break(WindowFixture& w, Fault fault) {
    const fs::path start = w.StartFilePath();
    fs::remove_all(start.parent_path());
    if (fault == Fault::Folder) {
        fs::create_directories(start);  // the start file's name is a folder's
        WriteBytes((start / "inside").string(), {'k'});
    } else {
        WriteBytes(start.parent_path().string(), {'x'});  // its folder's name is a file's
    }
}

void Repair(WindowFixture& w) {
    fs::remove_all(fs::path(w.StartFilePath()).parent_path());
}

QString Reason(Fault fault) {
    return fault == Fault::Folder ? "File access denied" : "File not found";
}

// What a paint or a resize of the window does.
void PaintAndResize(WindowFixture& w) {
    w.form->Run([&] { w.form->FormPaint(); });
    w.form->resize(w.form->width() + 40, w.form->height() + 30);
    QCoreApplication::processEvents();
    w.form->Run([&] { w.form->FormPaint(); });
}

Scene SavedScene(const std::string& path) {
    Scene s;
    storage::UnpackSceneRecord(storage::ReadSceneFile(path), s);
    return s;
}

}  // namespace

class StartFileMemoryTest : public QObject {
    Q_OBJECT

  private slots:
    void everyCommandCompletesAndTheNamesFollowTheFile();
    void theFailureIsToldOnceUntilTheStartFileWorksAgain();
    void aStartFileThatCannotBeCreatedAtStartUpIsToldOnce();
    void aNameEndingInSpacesIsRememberedWhole();
};

void StartFileMemoryTest::everyCommandCompletesAndTheNamesFollowTheFile() {
    const char* const commands[] = {"Open", "command line", "Save As", "zeroing", "editor OK"};
    for (const Fault fault : {Fault::Folder, Fault::UnderAFile}) {
        for (const char* command : commands) {
            const QString label = QString("%1, %2").arg(command, Reason(fault));
            WindowFixture w;
            const std::string old = w.WriteScene("old.kvrn", SceneWithA1(1));
            const std::string other = w.WriteScene("other.kvrn", SceneWithA1(7));
            storage::SaveCommentText(other, {"about the other"});
            w.WriteStartFile(old);
            w.Open();
            Break(w, fault);
            const std::string chosen =
                std::string(command) == "Open" || std::string(command) == "command line"
                    ? other
                    : w.folder.File("new.kvrn");
            w.dialogs.openAnswers = {QString::fromStdString(other)};
            w.dialogs.saveAnswers = {QString::fromStdString(chosen)};
            if (std::string(command) == "Open") {
                Trigger(w, "Open1");
            } else if (std::string(command) == "command line") {
                w.form->Run([&] { w.form->fileCommands().OpenSceneFile(other); });
            } else if (std::string(command) == "Save As") {
                Trigger(w, "Saveas1");
            } else if (std::string(command) == "zeroing") {
                w.Find<QToolButton>("Null00")->click();
            } else {
                UseEditor(w, [&](ui::EditDlg& d) {
                    d.findChild<QAbstractButton*>("OKBtn")->click();
                    QVERIFY2(!d.isVisible(), qPrintable(label));
                });
            }
            QCOMPARE(w.dialogs.errors, QStringList{NotRemembered(w, Reason(fault))});
            QCOMPARE(w.session->SceneFileName(), chosen);
            QCOMPARE(w.session->LastFileName(), chosen);
            QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString::fromStdString(chosen));
            QVERIFY(fs::exists(chosen));
            if (chosen == other) {  // opened: the scene and its commentary are in force
                QCOMPARE(w.State().A1, 7.0L);
                QCOMPARE(w.Find<QPlainTextEdit>("Comment")->toPlainText(),
                         QString("about the other"));
            }

            // Save writes the file chosen, also after the window was painted and resized,
            // and never the old scene.
            const std::vector<unsigned char> oldBytes = ReadBytes(old);
            PaintAndResize(w);
            QCOMPARE(w.session->SceneFileName(), chosen);
            w.ArrangeState().A1 = 9;
            Trigger(w, "Save1");
            QCOMPARE(SavedScene(chosen).A1, 9.0L);
            QVERIFY2(ReadBytes(old) == oldBytes, qPrintable(label));
            QCOMPARE(w.dialogs.errors.size(), 1);  // Save writes no start file, and says nothing
            if (fault == Fault::Folder) {
                QCOMPARE(ReadBytes(w.StartFilePath() + "/inside"), std::vector<unsigned char>{'k'});
            }
        }
    }
}

void StartFileMemoryTest::theFailureIsToldOnceUntilTheStartFileWorksAgain() {
    WindowFixture w;
    const std::string first = w.WriteScene("first.kvrn", SceneWithA1(2));
    const std::string second = w.WriteScene("second.kvrn", SceneWithA1(3));
    w.WriteStartFile(first);
    w.Open();
    Break(w, Fault::Folder);
    const auto saveAs = [&](const char* name) {
        w.dialogs.saveAnswers = {QString::fromStdString(w.folder.File(name))};
        Trigger(w, "Saveas1");
        QCOMPARE(w.session->SceneFileName(), w.folder.File(name));
    };
    w.dialogs.openAnswers = {QString::fromStdString(second)};
    Trigger(w, "Open1");
    saveAs("a.kvrn");
    w.dialogs.saveAnswers = {QString::fromStdString(w.folder.File("b.kvrn"))};
    w.Find<QToolButton>("Null00")->click();
    w.dialogs.saveAnswers = {QString::fromStdString(w.folder.File("c.kvrn"))};
    UseEditor(w, [&](ui::EditDlg& d) { d.findChild<QAbstractButton*>("OKBtn")->click(); });
    QCOMPARE(w.session->SceneFileName(), w.folder.File("c.kvrn"));
    QCOMPARE(w.dialogs.errors, QStringList{NotRemembered(w, "File access denied")});

    // Another reason is told in its turn, once.
    Break(w, Fault::UnderAFile);
    saveAs("d.kvrn");
    saveAs("e.kvrn");
    QCOMPARE(w.dialogs.errors, (QStringList{NotRemembered(w, "File access denied"),
                                            NotRemembered(w, "File not found")}));

    // Once the start file is written again, a new failure is new to the user.
    Repair(w);
    saveAs("f.kvrn");
    QCOMPARE(ReadBytes(w.StartFilePath()), testing::Bytes(w.folder.File("f.kvrn")));
    QCOMPARE(w.dialogs.errors.size(), 2);
    Break(w, Fault::UnderAFile);
    saveAs("g.kvrn");
    QCOMPARE(w.dialogs.errors.size(), 3);
    QCOMPARE(w.dialogs.errors.last(), NotRemembered(w, "File not found"));
}

void StartFileMemoryTest::aStartFileThatCannotBeCreatedAtStartUpIsToldOnce() {
    WindowFixture w;
    WriteBytes(w.folder.File("config"), {'x'});  // the configuration folder is a file
    w.Open();
    QCOMPARE(w.dialogs.errors, QStringList{NotRemembered(w, "File not found")});
    QVERIFY(w.session->ImageMode());
    QVERIFY(w.form->isVisible());

    // The same failure when a scene is opened: not told again, and the scene opens.
    const std::string scene = w.WriteScene("scene.kvrn", SceneWithA1(4));
    w.dialogs.openAnswers = {QString::fromStdString(scene)};
    Trigger(w, "Open1");
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY(!w.session->ImageMode());
    QCOMPARE(w.State().A1, 4.0L);
    QCOMPARE(w.session->SceneFileName(), scene);
    QCOMPARE(w.session->LastFileName(), scene);
}

void StartFileMemoryTest::aNameEndingInSpacesIsRememberedWhole() {
    WindowFixture w;
    w.Open();
    // A Linux name may end in spaces; the same name without them is another scene.
    const std::string spaced = w.WriteScene("orbit.kvrn  ", SceneWithA1(5));
    w.WriteScene("orbit.kvrn", SceneWithA1(6));
    w.dialogs.openAnswers = {QString::fromStdString(spaced)};
    Trigger(w, "Open1");
    QCOMPARE(ReadBytes(w.StartFilePath()), testing::Bytes(spaced));

    // The next start reopens that scene, and Save writes it.
    w.form.reset();
    w.Open();
    QCOMPARE(w.session->SceneFileName(), spaced);
    QCOMPARE(w.State().A1, 5.0L);
    w.ArrangeState().A1 = 8;
    Trigger(w, "Save1");
    QCOMPARE(SavedScene(spaced).A1, 8.0L);
    QCOMPARE(SavedScene(w.folder.File("orbit.kvrn")).A1, 6.0L);
    // Taons too.
    Trigger(w, "Spiral1");
    Trigger(w, "Daons1");
    QCOMPARE(w.session->SceneFileName(), spaced);
    QCOMPARE(w.State().A1, 8.0L);
    QVERIFY(w.dialogs.errors.isEmpty());
}

QTEST_MAIN(StartFileMemoryTest)
#include "start_file_memory_test.moc"
