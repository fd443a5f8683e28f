// File commands, zeroing the velocities, the commentary and the image commands.

#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

#include "figures/figure_builder.h"
#include "storage/comment_file.h"
#include "ui/common/dialog_folders.h"
#include "ui/editor/edit_dlg.h"
#include "ui/storage/file_commands.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::ReadBytes;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::Trigger;
using kelvarin::testing::WindowFixture;

namespace {

// Drives the main window through its named actions, buttons and boxes, then checks what reached
// the disk, the session, the boxes and the dialogs. Tests build their own WindowFixture, some a
// new one for each pass of a loop, so files and recorded dialogs from one case do not reach the
// next. An answer for a dialog is queued before the command that asks for it, and the recorded
// dialogs and messages are read afterwards. A test that needs the window to start on a scene
// writes the scene and the start file before Open().
Scene MovingScene() {
    Scene s = RunnableScene();
    s.DT = 0.005L;
    // Later tests read these values back: X[1] must still be 0.3 after zeroing or while the figure
    // is shown, and a nonzero V[1] tells that zeroing was refused.
    PlaceTaon(s, 1, 0.3L, 0, 0, 0.1L, 0.2L, 0.3L);
    PlaceTaon(s, 51, -0.3L, 0, 0, -0.1L, 0, 0);
    // The zeroing test walks all slots from 1 to MaxTaons, so this one must be cleared too
    // although no taon was placed in it.
    s.V[7] = 4;  // an empty slot's stored values travel with the scene
    return s;
}

// Returns the start file byte for byte, so comparing it with a path also fails on an added line
// end or space.
std::string StartFileText(WindowFixture& w) {
    const auto bytes = ReadBytes(w.StartFilePath());
    return std::string(bytes.begin(), bytes.end());
}

// The user leaves the memo for another control.
void LeaveComment(WindowFixture& w) {
    // Focus enters the memo first, so that going on to EditA1 is a real loss of focus even if the
    // memo did not have it before. processEvents() lets work posted by the change run before the
    // caller looks at the questions.
    w.Find<QPlainTextEdit>("Comment")->setFocus(Qt::MouseFocusReason);
    w.Find<QLineEdit>("EditA1")->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

// Expected folders are cleaned here and the recorded ones in CheckLastDialog, so a doubled or
// trailing slash does not make equal folders differ.
QString Folder(const std::filesystem::path& path) {
    return QDir::cleanPath(QString::fromStdString(path.string()));
}

// The last file dialog asked for: its kind, title, folder and offered name.
void CheckLastDialog(WindowFixture& w, const QString& kind, const QString& title,
                     const QString& folder, const QString& name) {
    // Guards back(), which must not be called on an empty list. A failed check returns from this
    // helper alone: the test is marked as failed, but its remaining lines still run.
    QVERIFY(!w.dialogs.fileDialogs.empty());
    const auto& shown = w.dialogs.fileDialogs.back();
    QCOMPARE(shown.kind, kind);
    QCOMPARE(shown.start.title, title);
    QCOMPARE(QDir::cleanPath(shown.start.folder), folder);
    QCOMPARE(shown.start.name, name);
}

}  // namespace

// Qt Test runs the private slots one after another. The slot ending in _data is not a test itself:
// it supplies the rows for the slot that has the same name without the ending. The class has no
// fields, so whatever a test needs lives in its own local fixture.
class FileCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void openSaveAndSaveAsKeepFilesBitIdentical();
    void sceneDialogsStartAtTheSceneOrTheExamples();
    void exportDialogsStartWhereTheyWereLastUsed();
    void openThatFailsChangesNothing_data();
    void openThatFailsChangesNothing();
    void saveIsRefusedWhileTheFigureIsShown();
    void failedWriteKeepsTheOldFileAndTheNames();
    void saveWithNoFileBehindTheSceneAsksForAName();

    void changedCommentaryIsOfferedForSaving();
    void loadedCommentaryIsNoChangeOfTheUsers();

    void zeroingClearsEveryVelocityAndSaves();
    void zeroingIsRefusedForTheFigureAndDuringARun();

    void taonsReloadsTheSceneNamedInTheStartFile();
    void taonsWithAnEmptyOrMissingSceneGivesTheEasySquare();
    void taonsWithoutAStartFileChangesNothing();
    void spiralShowsTheFigureInItsStartingOrientation();
};

// Follows the starting folder of the scene dialogs through one session: the examples while no
// scene is loaded, the scene's folder once it is opened, the new folder after Save As, and still
// that one behind the figure. Most dialogs here get no answer; they only record where they
// started, and the scene keeps its file name.
void FileCommandsTest::sceneDialogsStartAtTheSceneOrTheExamples() {
    WindowFixture w;
    w.Open();  // the first start: no start file, the figure
    // Open starts among the examples shipped with the program.
    const QString examples = ui::DialogFolders::ExamplesFolder();
    // Makes sure the folder really holds an example. Comparing the dialog with ExamplesFolder()
    // alone would also pass if both gave the same wrong path; on failure the path is printed.
    QVERIFY2(QFileInfo::exists(examples + "/stable-cluster.kvrn"), qPrintable(examples));
    Trigger(w, "Open1");
    CheckLastDialog(w, "open", "Open", examples, "");

    std::filesystem::create_directories(w.folder.path() / "one");
    std::filesystem::create_directories(w.folder.path() / "two");
    const std::string first = w.WriteScene("one/first.kvrn", MovingScene());
    // One answer serves one dialog: the next command loads first.kvrn, while the Open after it
    // finds the queue empty and changes nothing.
    w.dialogs.openAnswers = {QString::fromStdString(first)};
    Trigger(w, "Open1");
    QCOMPARE(w.session->SceneFileName(), first);
    const QString one = Folder(w.folder.path() / "one");
    Trigger(w, "Open1");
    CheckLastDialog(w, "open", "Open", one, "");
    // Save As, the zero button's save and the editor's OK and Save As offer the scene's own file.
    Trigger(w, "Saveas1");
    CheckLastDialog(w, "save", "Save As", one, "first.kvrn");
    // Zeroing asks for a file by itself. With no answer the scene keeps its name, which is why the
    // editor below must offer first.kvrn again.
    w.Find<QToolButton>("Null00")->click();
    CheckLastDialog(w, "save", "Save As", one, "first.kvrn");
    // Both buttons are tried in one visit to the editor, with their save dialogs left unanswered;
    // reject() then leaves it without accepting.
    UseEditor(w, [&](ui::EditDlg& d) {
        d.findChild<QPushButton*>("Saveas")->click();
        CheckLastDialog(w, "save", "Save As", one, "first.kvrn");
        d.findChild<QPushButton*>("OKBtn")->click();
        CheckLastDialog(w, "save", "Save As", one, "first.kvrn");
        d.reject();
    });

    // Saved elsewhere, the scene is there now.
    const std::string second = (w.folder.path() / "two" / "second.kvrn").string();
    w.dialogs.saveAnswers = {QString::fromStdString(second)};
    Trigger(w, "Saveas1");
    // A successful Save As moves the session to the new file, and the folder and name offered from
    // here on follow from that.
    QCOMPARE(w.session->SceneFileName(), second);
    const QString two = Folder(w.folder.path() / "two");
    Trigger(w, "Open1");
    CheckLastDialog(w, "open", "Open", two, "");
    Trigger(w, "Saveas1");
    CheckLastDialog(w, "save", "Save As", two, "second.kvrn");

    // The figure shown in its place: Open still starts at the scene.
    Trigger(w, "Spiral1");
    Trigger(w, "Open1");
    CheckLastDialog(w, "open", "Open", two, "");
    QVERIFY(w.dialogs.errors.isEmpty());
}

void FileCommandsTest::exportDialogsStartWhereTheyWereLastUsed() {
    WindowFixture w;
    std::filesystem::create_directories(w.folder.path() / "scenes");
    const std::string scene = w.WriteScene("scenes/orbit.kvrn", MovingScene());
    w.WriteStartFile(scene);
    w.Open();
    const QString scenes = Folder(w.folder.path() / "scenes");
    Trigger(w, "Diagnostics");
    // The CSV export is reached through a button, not an action, so it is looked up once
    // Diagnostics has been triggered and clicked directly by the last row of the table.
    auto* exportCsv = w.form->findChild<QPushButton*>("ExportCsv");
    QVERIFY(exportCsv != nullptr);

    const struct {
        const char* kind;
        const char* title;
        const char* suffix;
        std::function<void()> command;
        // Points at the fixture's own queue, so the loop can place an answer for whichever dialog
        // the row opens. The fixture must therefore outlive the table, as must the references
        // caught by the commands.
        std::deque<std::optional<QString>>* answers;
    } exports[] = {
        {"trajectory", "Record Trajectory", "xyz", [&w] { Trigger(w, "RecordTrajectory"); },
         &w.dialogs.trajectoryAnswers},
        {"video", "Record Video", "mp4", [&w] { Trigger(w, "RecordVideo"); },
         &w.dialogs.videoAnswers},
        {"image", "Export Image", "png", [&w] { Trigger(w, "ExportImage"); },
         &w.dialogs.imageAnswers},
        {"csv", "Export Energies", "csv", [exportCsv] { exportCsv->click(); },
         &w.dialogs.csvAnswers},
    };
    // Each starts at the scene the first time, then in the folder the user chose for it, which
    // the other commands do not share.
    for (const auto& e : exports) {
        const QString offered = QStringLiteral("orbit.") + e.suffix;
        // Three calls per row: the first has no answer and must start at the scene, the second
        // takes the chosen file, and the third, again without an answer, must start in that file's
        // folder.
        e.command();
        CheckLastDialog(w, e.kind, e.title, scenes, offered);
        // Each kind gets a folder of its own name. The rows share one window, so a folder carried
        // over from an earlier row would show up as a wrong start in the next row's first call.
        const std::filesystem::path own = w.folder.path() / e.kind;
        std::filesystem::create_directories(own);
        const std::string chosen = (own / ("out." + std::string(e.suffix))).string();
        *e.answers = {QString::fromStdString(chosen)};
        e.command();  // the recordings ask for a step count next, and are cancelled there
        e.command();
        CheckLastDialog(w, e.kind, e.title, Folder(own), offered);
    }
    // Scene commands keep to the scene.
    Trigger(w, "Open1");
    // Four export folders have been chosen by now, and none of them may move the starting folder
    // of Open.
    CheckLastDialog(w, "open", "Open", scenes, "");
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Carries one scene through Open, Save As and Save and compares whole files after each write.
// Comparing bytes instead of unpacked scenes also covers those parts of the record that no field
// on the screen shows.
void FileCommandsTest::openSaveAndSaveAsKeepFilesBitIdentical() {
    WindowFixture w;
    w.Open();  // the figure: nothing loaded yet
    const std::string original = w.WriteScene("orbit.kvrn", MovingScene());
    // Reserved bytes set by some other writer travel from the read to the writes.
    auto bytes = ReadBytes(original);
    bytes[190] = 0xAB;
    // A scene record has 6296 bytes, so index 6295 is the last one. A writer that stopped early or
    // filled the tail with zeros would be noticed here.
    bytes[6295] = 0xCD;
    testing::WriteBytes(original, bytes);

    w.dialogs.openAnswers.push_back(QString::fromStdString(original));
    Trigger(w, "Open1");
    QVERIFY(w.dialogs.errors.isEmpty());
    QVERIFY(!w.session->ImageMode());
    QVERIFY(w.Find<QPushButton>("Go")->isEnabled());
    QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString::fromStdString(original));
    QCOMPARE(w.State().DT, 0.005L);
    QCOMPARE(w.Find<QLineEdit>("EditDT")->text(), QString("0.005"));
    QCOMPARE(w.Find<QLabel>("LTime")->text(), QString("0"));
    // Opening a scene also puts its path into the start file, so the next start of the program
    // comes up with this scene.
    QCOMPARE(StartFileText(w), original);

    const std::string copy = w.folder.File("copy.kvrn");
    w.dialogs.saveAnswers.push_back(QString::fromStdString(copy));
    Trigger(w, "Saveas1");
    // The comparison is with the altered bytes, not with the file WriteScene made, so the two
    // reserved values have to survive both reading and writing.
    QCOMPARE(ReadBytes(copy), bytes);
    QCOMPARE(w.session->SceneFileName(), copy);
    QCOMPARE(StartFileText(w), copy);

    // Save writes the current scene file again and touches nothing else.
    std::filesystem::remove(copy);
    // With the copy deleted, its return proves that Save wrote it. The marker text in the start
    // file proves that Save, unlike Save As, leaves that file alone.
    w.WriteStartFile("unchanged");
    Trigger(w, "Save1");
    QCOMPARE(ReadBytes(copy), bytes);
    QCOMPARE(StartFileText(w), std::string("unchanged"));
    // The single dialog belongs to Save As; Save did not ask, since the scene already had a file.
    QCOMPARE(w.dialogs.saveDialogsShown, 1);
}

// Rows pair a file name with the reason expected at the end of the message. The test itself
// creates short.kvrn and folder.kvrn in each window's folder, while missing.kvrn is made nowhere.
void FileCommandsTest::openThatFailsChangesNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.kvrn"
                             << "File not found";
    QTest::newRow("one byte short") << "short.kvrn"
                                    << "Read beyond end of file";
    QTest::newRow("a folder") << "folder.kvrn"
                              << "File access denied";
}

// Runs every row twice, once from the figure and once from a loaded scene, because the state to be
// kept differs between the two. The test notes the state, names, box and button before the failing
// Open and compares each of them afterwards.
void FileCommandsTest::openThatFailsChangesNothing() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    for (bool fromFigure : {true, false}) {
        WindowFixture w;
        if (!fromFigure) {
            // WriteScene returns the path it wrote, which goes straight into the start file so
            // that Open() comes up on that scene instead of the figure.
            w.WriteStartFile(w.WriteScene("current.kvrn", MovingScene()));
        }
        // 6295 bytes are one fewer than a full record, the smallest shortage a reader could
        // overlook.
        testing::WriteBytes(w.folder.File("short.kvrn"), std::vector<unsigned char>(6295, 1));
        std::filesystem::create_directory(w.folder.File("folder.kvrn"));
        w.Open();
        // Taken as a copy, because a reference would follow the window's state and the later
        // comparison could then never fail.
        const Scene before = w.State();
        const bool imageMode = w.session->ImageMode();
        const std::string sceneFileName = w.session->SceneFileName();
        const QString fname = w.Find<QLineEdit>("FName")->text();
        const bool goEnabled = w.Find<QPushButton>("Go")->isEnabled();
        const std::string startFile = StartFileText(w);

        const std::string chosen = w.folder.File(file.toStdString());
        w.dialogs.openAnswers.push_back(QString::fromStdString(chosen));
        Trigger(w, "Open1");
        // The whole list is compared, so a second message about the same failure would fail the
        // test as well.
        QCOMPARE(w.dialogs.errors,
                 QStringList{"Cannot read " + QString::fromStdString(chosen) + ": " + message});
        QVERIFY(testing::SameTaonState(w.State(), before));
        QCOMPARE(w.session->ImageMode(), imageMode);
        QCOMPARE(w.session->SceneFileName(), sceneFileName);
        QCOMPARE(w.Find<QLineEdit>("FName")->text(), fname);
        QCOMPARE(w.Find<QPushButton>("Go")->isEnabled(), goEnabled);
        QCOMPARE(StartFileText(w), startFile);
    }
}

// While the figure is shown, Save and Save As do nothing and say nothing: no dialog, no message
// and no file.
void FileCommandsTest::saveIsRefusedWhileTheFigureIsShown() {
    WindowFixture w;
    w.Open();
    QVERIFY(w.session->ImageMode());
    // The answer is there to expose a mistake: if Save As did ask, it would receive this name, and
    // the file would turn up in the check below.
    w.dialogs.saveAnswers.push_back(QString::fromStdString(w.folder.File("never.kvrn")));
    Trigger(w, "Save1");
    Trigger(w, "Saveas1");
    QCOMPARE(w.dialogs.saveDialogsShown, 0);
    QVERIFY(!std::filesystem::exists(w.folder.File("never.kvrn")));
    QVERIFY(!std::filesystem::exists(w.folder.File("ThetraSpiral")));
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Save As fails in two ways, first while writing over an existing file and then because the
// target's folder does not exist. In both cases the session must stay with the file it had.
void FileCommandsTest::failedWriteKeepsTheOldFileAndTheNames() {
    WindowFixture w;
    const std::string current = w.WriteScene("current.kvrn", MovingScene());
    w.WriteStartFile(current);
    w.Open();
    const std::string other = w.folder.File("other.kvrn");
    // The old content is as long as a real record and uses one repeated byte, so a target that was
    // emptied, shortened or partly overwritten differs from it.
    const std::vector<unsigned char> old(6296, 0x77);
    testing::WriteBytes(other, old);

    w.dialogs.saveAnswers.push_back(QString::fromStdString(other));
    {
        // 100 bytes are far less than the 6296 of a record, so the write cannot complete. The
        // inner block keeps the limit to this one command; the checks and the next save run
        // without it.
        testing::FileSizeLimit limit(100);
        Trigger(w, "Saveas1");
    }
    QCOMPARE(w.dialogs.errors.size(), 1);
    QCOMPARE(ReadBytes(other), old);
    QCOMPARE(w.session->SceneFileName(), current);
    QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString::fromStdString(current));
    QCOMPARE(StartFileText(w), current);

    const std::string unreachable = w.folder.File("no/such/folder.kvrn");
    w.dialogs.saveAnswers.push_back(QString::fromStdString(unreachable));
    Trigger(w, "Saveas1");
    // last() is used because the message of the first failure is still in the list. A missing
    // folder on the way gives the same reason as a missing file.
    QCOMPARE(w.dialogs.errors.last(),
             "Cannot write " + QString::fromStdString(unreachable) + ": File not found");
    QCOMPARE(w.session->SceneFileName(), current);
    QCOMPARE(w.session->LastFileName(), current);
}

// A scene without a file makes Save behave like Save As: it asks for a name, writes there and
// adopts that name for the session and the start file.
void FileCommandsTest::saveWithNoFileBehindTheSceneAsksForAName() {
    WindowFixture w;
    // An empty start file names no scene, so Daons1 below places the built-in square instead of
    // loading a file.
    w.WriteStartFile("");
    w.Open();
    Trigger(w, "Daons1");  // the easy square, named by a caption only
    QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString("This is a stabil structur of taons"));
    const std::string chosen = w.folder.File("square.kvrn");
    w.dialogs.saveAnswers.push_back(QString::fromStdString(chosen));
    Trigger(w, "Save1");
    QCOMPARE(w.dialogs.saveDialogsShown, 1);
    QVERIFY(std::filesystem::exists(chosen));
    // The box shows the caption where a path usually stands. It must not be taken for a file name.
    QVERIFY(!std::filesystem::exists(w.folder.File("This is a stabil structur of taons")));
    QCOMPARE(w.session->SceneFileName(), chosen);
    QCOMPARE(StartFileText(w), chosen);
}

// The question comes when the memo loses the focus with changed text. A "no" is remembered until
// the text changes again, and a "yes" then writes the entire text, including what was typed before
// the "no".
void FileCommandsTest::changedCommentaryIsOfferedForSaving() {
    WindowFixture w;
    const std::string scene = w.WriteScene("orbit.kvrn", MovingScene());
    w.WriteStartFile(scene);
    w.Open();
    auto* memo = w.Find<QPlainTextEdit>("Comment");
    memo->setFocus(Qt::MouseFocusReason);
    // Selecting everything makes the first key typed replace whatever the memo held, so the file's
    // expected content is known exactly.
    memo->selectAll();
    QTest::keyClicks(memo, "first");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "second");

    w.dialogs.yesNoAnswers = {false};
    LeaveComment(w);
    QCOMPARE(w.dialogs.questions, QStringList{"The text was changed. Save now?"});
    // The comment file's name keeps the dot of the scene's name and adds another ending after it:
    // orbit.kvrn gives orbit..txt, with two dots.
    const std::string commentFile = w.folder.File("orbit..txt");
    QVERIFY(!std::filesystem::exists(commentFile));
    LeaveComment(w);  // not asked again until the text changes
    QCOMPARE(w.dialogs.questions.size(), 1);

    memo->setFocus(Qt::MouseFocusReason);
    // Ctrl+End puts the cursor after the last character, so the "!" lands behind "second" wherever
    // the cursor was before.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, "!");
    w.dialogs.yesNoAnswers = {true};
    LeaveComment(w);
    QCOMPARE(w.dialogs.questions.size(), 2);
    const auto bytes = ReadBytes(commentFile);
    // Lines are separated by CR LF, and nothing follows the last one.
    QCOMPARE(std::string(bytes.begin(), bytes.end()), std::string("first\r\nsecond!"));
}

// Text that the program puts into the memo must not count as an edit. The test leaves the memo
// after loading a scene with a comment, after loading one without, after an edit taken back and
// after a real edit; the last alone may raise the question.
void FileCommandsTest::loadedCommentaryIsNoChangeOfTheUsers() {
    WindowFixture w;
    w.Open();
    const std::string scene = w.WriteScene("noted.kvrn", MovingScene());
    // Writes the comment file belonging to the scene before it is opened, because opening is what
    // fills the memo.
    storage::SaveCommentText(scene, {"from the file"});
    const std::string plain = w.WriteScene("plain.kvrn", MovingScene());
    auto* memo = w.Find<QPlainTextEdit>("Comment");

    w.dialogs.openAnswers.push_back(QString::fromStdString(scene));
    Trigger(w, "Open1");
    QCOMPARE(memo->toPlainText(), QString("from the file"));
    LeaveComment(w);  // into the memo and out again, nothing typed
    QVERIFY(w.dialogs.questions.isEmpty());

    // A scene without a comment file has no commentary: not the one shown before.
    w.dialogs.openAnswers.push_back(QString::fromStdString(plain));
    Trigger(w, "Open1");
    QCOMPARE(memo->toPlainText(), QString());
    LeaveComment(w);
    QVERIFY(w.dialogs.questions.isEmpty());

    // Typing and taking it back is no change either; typing is.
    memo->setFocus(Qt::MouseFocusReason);
    // After x and Backspace the memo is empty again, as it was when loaded. The question therefore
    // depends on the text itself, not on whether keys were pressed.
    QTest::keyClicks(memo, "x");
    QTest::keyClick(memo, Qt::Key_Backspace);
    LeaveComment(w);
    QVERIFY(w.dialogs.questions.isEmpty());
    memo->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(memo, "y");
    LeaveComment(w);
    QCOMPARE(w.dialogs.questions, QStringList{"The text was changed. Save now?"});
    // No answer was queued for this question, and without a "yes" nothing is written.
    QVERIFY(!std::filesystem::exists(w.folder.File("plain..txt")));
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Zeroing takes effect in memory whether or not the following save dialog is answered. The answer
// decides just about the files: with one, the still scene is written and becomes the current file;
// without one, the start file keeps naming the moving scene.
void FileCommandsTest::zeroingClearsEveryVelocityAndSaves() {
    for (bool save : {true, false}) {
        WindowFixture w;
        const std::string scene = w.WriteScene("moving.kvrn", MovingScene());
        w.WriteStartFile(scene);
        w.Open();
        const std::string target = w.folder.File("still.kvrn");
        if (save) {
            w.dialogs.saveAnswers.push_back(QString::fromStdString(target));
        }
        w.Find<QToolButton>("Null00")->click();

        const Scene& s = w.State();
        // Slots count from 1. The loop takes in the empty ones as well, and the Next values along
        // with the current ones.
        for (int i = 1; i <= MaxTaons; ++i) {
            QVERIFY(s.V[i] == 0 && s.U[i] == 0 && s.W[i] == 0);
            QVERIFY(s.NextV[i] == 0 && s.NextU[i] == 0 && s.NextW[i] == 0);
        }
        QCOMPARE(w.Find<QToolButton>("Null00")->text(), QString("Yes Null"));
        QCOMPARE(w.dialogs.saveDialogsShown, 1);
        if (save) {
            Scene written;
            // Reading the file back shows that it was written after the zeroing, with V[1] at 0,
            // and that the position 0.3 was left as it was.
            storage::UnpackSceneRecord(storage::ReadSceneFile(target), written);
            QCOMPARE(written.V[1], 0.0L);
            QCOMPARE(written.X[1], 0.3L);
            QCOMPARE(StartFileText(w), target);
            QCOMPARE(w.session->SceneFileName(), target);
        } else {
            QVERIFY(!std::filesystem::exists(target));
            QCOMPARE(StartFileText(w), scene);
        }
        // The listing shows the zero velocities at once.
        auto* table = w.Find<QTableView>("DaonsTable");
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(table->model()->index(0, 1).data().toString(), QString("0"));
        // The next run brings the caption back.
        w.Find<QPushButton>("Go")->click();
        QCOMPARE(w.Find<QToolButton>("Null00")->text(), QString("0"));
        // Go is a toggle: this second click ends the run begun just above, so the window is not
        // taken down in the middle of it.
        w.Find<QPushButton>("Go")->click();
    }
}

void FileCommandsTest::zeroingIsRefusedForTheFigureAndDuringARun() {
    WindowFixture w;
    w.Open();
    // The handler is called directly, because click() on a disabled button would do nothing and
    // the handler's own refusal would go untested.
    w.form->fileCommands().Null00Click();  // the figure
    QCOMPARE(w.dialogs.saveDialogsShown, 0);

    w.dialogs.openAnswers.push_back(QString::fromStdString(w.WriteScene("m.kvrn", MovingScene())));
    Trigger(w, "Open1");
    w.Find<QPushButton>("Go")->click();
    w.form->fileCommands().Null00Click();  // during a run
    w.Find<QPushButton>("Go")->click();
    QCOMPARE(w.dialogs.saveDialogsShown, 0);
    // A nonzero value is enough here; the run may have changed the velocity a little since it was
    // loaded.
    QVERIFY(w.State().V[1] != 0);
}

void FileCommandsTest::taonsReloadsTheSceneNamedInTheStartFile() {
    WindowFixture w;
    const std::string scene = w.WriteScene("base.kvrn", MovingScene());
    w.WriteStartFile(scene);
    w.Open();
    w.Find<QPushButton>("Go")->click();
    // At least two steps must have been made, within 20 seconds, so that the state differs from
    // the file and the reload has something to undo.
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= 2; }, 20000));
    w.Find<QPushButton>("Go")->click();
    // Read after the run was stopped, so the number can no longer grow before it is compared at
    // the end.
    const int steps = w.session->StepCount();
    // Changes the state behind the window's back. Only a reload that also refreshes the boxes can
    // bring EditA1 to 1.
    w.ArrangeState().A1 = 5;
    Trigger(w, "Spiral1");

    Trigger(w, "Daons1");
    Scene expected;
    // The expected scene comes from the file, not from MovingScene(), so both sides have passed
    // through the same storage format.
    storage::UnpackSceneRecord(storage::ReadSceneFile(scene), expected);
    QVERIFY(testing::SameTaonState(w.State(), expected));
    QVERIFY(!w.session->ImageMode());
    QVERIFY(w.Find<QPushButton>("Go")->isEnabled());
    QVERIFY(w.Find<QToolButton>("Null00")->isEnabled());
    QCOMPARE(w.Find<QLineEdit>("EditA1")->text(), QString("1"));  // boxes show the state in force
    // Reloading replaces the scene but does not set the step count back.
    QCOMPARE(w.session->StepCount(), steps);
    QCOMPARE(StartFileText(w), scene);
}

void FileCommandsTest::taonsWithAnEmptyOrMissingSceneGivesTheEasySquare() {
    // A null fname marks the row whose start file names a scene that does not exist; the name box
    // must then show that path instead of the caption. The row beginning with a line break shows
    // that the first line alone counts: it is empty, so no scene is named despite the text below.
    const struct {
        const char* startFile;
        const char* fname;
    } cases[] = {{"", "This is a stabil structur of taons"},
                 {"\nmore", "This is a stabil structur of taons"},
                 {"missing", nullptr}};
    for (const auto& c : cases) {
        WindowFixture w;
        w.Open();
        PlaceTaon(w.ArrangeState(), 9, 1, 2, 3);  // taons beyond the square keep their state
        // Rows with a caption are written to the start file as they stand, while "missing" first
        // becomes a full path in the fixture's folder, where no such file exists.
        const std::string named = c.fname ? std::string(c.startFile) : w.folder.File(c.startFile);
        w.WriteStartFile(named);
        Trigger(w, "Daons1");
        QVERIFY(!w.session->ImageMode());
        QCOMPARE(w.State().X[1], 0.212L);
        QCOMPARE(w.State().B2, 2.718L);
        QVERIFY(w.State().IsPresent(9));
        QCOMPARE(w.State().X[9], 1.0L);
        QCOMPARE(w.Find<QLineEdit>("FName")->text(),
                 c.fname ? QString(c.fname) : QString::fromStdString(named));
        QCOMPARE(w.Find<QLineEdit>("EditG3")->text(), QString("30"));
        QCOMPARE(w.Find<QTableView>("DaonsTable")->model()->index(0, 0).data().toString(),
                 QString("0.212"));
        QVERIFY(w.Find<QPushButton>("Go")->isEnabled());
        // A remembered scene that is gone is named; no scene named is no failure.
        if (c.fname) {
            QVERIFY(w.dialogs.errors.isEmpty());
        } else {
            QCOMPARE(w.dialogs.errors,
                     QStringList{"Cannot read " + QString::fromStdString(named) +
                                 ": File not found\nThe easy square is shown in its place."});
        }
    }
}

void FileCommandsTest::taonsWithoutAStartFileChangesNothing() {
    WindowFixture w;
    w.Open();
    // Removed only after Open(), so the message checked below comes from the command and not from
    // starting the program.
    std::filesystem::remove(w.StartFilePath());
    Trigger(w, "Daons1");
    QCOMPARE(w.dialogs.informations, QStringList{"The start File not found."});
    QVERIFY(w.session->ImageMode());
    QVERIFY(!w.Find<QPushButton>("Go")->isEnabled());
    // The command must not create the missing start file either.
    QVERIFY(!std::filesystem::exists(w.StartFilePath()));
}

void FileCommandsTest::spiralShowsTheFigureInItsStartingOrientation() {
    WindowFixture w;
    const std::string scene = w.WriteScene("base.kvrn", MovingScene());
    w.WriteStartFile(scene);
    w.Open();
    Trigger(w, "Spiral1");
    // Turn the figure, then ask for it again.
    w.Find<QToolButton>("DaoTeta")->click();
    w.Find<QToolButton>("DaoPsi")->click();
    Trigger(w, "Spiral1");

    // A copy of the state is rebuilt as the figure, giving the expected points without touching
    // the window. Had the second Spiral1 kept the two turns, the shown points would differ from
    // these.
    Scene fresh = w.State();
    figures::BuildImageFigure(fresh, 1);
    for (int k = 1; k <= 19; ++k) {
        QCOMPARE(w.State().ShownX[k], fresh.ShownX[k]);
        QCOMPARE(w.State().ShownZ[k], fresh.ShownZ[k]);
    }
    QVERIFY(w.session->ImageMode());
    QVERIFY(!w.Find<QPushButton>("Go")->isEnabled());
    QVERIFY(w.Find<QToolButton>("Null00")->isEnabled());  // it looks ready; the click refuses
    QCOMPARE(w.State().X[1], 0.3L);                       // the scene behind stays
    QCOMPARE(w.session->SceneFileName(), scene);
}

// Supplies main() with the application object that widgets need and runs the slots. The class is
// declared in this source, so its generated meta-object code has to be included after it.
QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
