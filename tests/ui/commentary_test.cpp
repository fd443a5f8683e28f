// The commentary beside a scene: it never replaces a scene, a scene without a comment file shows
// none, and only a change the user made is offered for saving.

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

// The tests compare the whole list of questions asked with this exact text, so rewording the
// prompt in the application has to be matched here.
const QString Question = "The text was changed. Save now?";

// The added taon makes this scene differ from a plain RunnableScene(), which one test row writes
// at the comment file's name as "another scene".
Scene SomeScene() {
    Scene s = RunnableScene();
    PlaceTaon(s, 1, 0.25L, 0, 0, 0.1L, 0, 0);
    return s;
}

QPlainTextEdit* Memo(WindowFixture& w) {
    return w.Find<QPlainTextEdit>("Comment");
}

// The user clicks into the memo, types and clicks elsewhere.
void TypeComment(WindowFixture& w, const QString& text) {
    // Focus has to be in the memo first, so that a later move to another field counts as leaving
    // it.
    Memo(w)->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(Memo(w), text);
}

void LeaveComment(WindowFixture& w) {
    // Taking focus first makes the next line a real loss of focus even when the memo did not have
    // it, for instance after a menu action. Processing events then lets queued work, such as a
    // question, finish before the caller checks.
    Memo(w)->setFocus(Qt::MouseFocusReason);
    w.Find<QLineEdit>("EditA1")->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

// Returns the raw bytes, so comparisons also catch a stray line end or leftover text.
std::string Text(const std::string& path) {
    const auto bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Qt Test runs the private slots as tests, except that the one ending in _data supplies the rows
// for the test of the same name.
class CommentaryTest : public QObject {
    Q_OBJECT

  private slots:
    void aSceneNameEndingInTxtIsRefusedWhereverASceneIsSaved();
    void aCommentaryIsNeverSavedOverAScene_data();
    void aCommentaryIsNeverSavedOverAScene();
    void aSceneWithoutACommentFileShowsNone();
    void aChangeTypedIsOfferedBeforeTheCommentaryIsReplaced();
};

void CommentaryTest::aSceneNameEndingInTxtIsRefusedWhereverASceneIsSaved() {
    // Four ways of saving under a chosen name; every one is tried with both refused names, in a
    // fresh window.
    const char* const doors[] = {"Save As", "zeroing", "editor OK", "editor Save As"};
    for (const char* door : doors) {
        // The second name has nothing before the suffix and must be refused just the same.
        for (const char* name : {"hazard.txt", ".txt"}) {
            WindowFixture w;
            const std::string current = w.WriteScene("current.kvrn", SomeScene());
            w.WriteStartFile(current);
            w.Open();
            const std::string target = w.folder.File(name);
            // The target already exists with text that is no scene, so any write to it would show
            // in the check below.
            WriteBytes(target, testing::Bytes("someone's notes"));
            w.dialogs.saveAnswers = {QString::fromStdString(target)};
            if (door == std::string("Save As")) {
                Trigger(w, "Saveas1");
            } else if (door == std::string("zeroing")) {
                w.Find<QToolButton>("Null00")->click();
            } else {
                const char* button = door == std::string("editor OK") ? "OKBtn" : "Saveas";
                // The refusal must leave the editor open and not accepted; reject() then closes it
                // so that the test can go on.
                UseEditor(w, [&](ui::EditDlg& d) {
                    d.findChild<QAbstractButton*>(button)->click();
                    QVERIFY(d.isVisible());  // to choose another name
                    QVERIFY(d.result() != QDialog::Accepted);
                    d.reject();
                });
            }
            const QString label = QString("%1 as %2").arg(door, name);
            // Comparing the whole list demands exactly one error, with the full path in it.
            QVERIFY2(w.dialogs.errors ==
                         QStringList{"Cannot save the scene as " + QString::fromStdString(target) +
                                     ": its commentary would be saved over it. Choose a name "
                                     "that does not end in \".txt\"."},
                     qPrintable(label + ": " + w.dialogs.errors.join(" | ")));
            // A refused save changes nothing: the target's text, both names the session keeps, the
            // start file and the name shown all stay as they were.
            QCOMPARE(Text(target), std::string("someone's notes"));
            QCOMPARE(w.session->SceneFileName(), current);
            QCOMPARE(w.session->LastFileName(), current);
            QCOMPARE(Text(w.StartFilePath()), current);
            QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString::fromStdString(current));
        }
    }
    // Names the rule does not turn into themselves are scene names like any other.
    for (const char* name : {"hazard.txt.kvrn", "hazard.TXT", "hazard.tx", "txt"}) {
        // These names end in something else, differ in case or lack the dot, so the save must go
        // through and the session must take the new name.
        WindowFixture w;
        w.WriteStartFile(w.WriteScene("current.kvrn", SomeScene()));
        w.Open();
        const std::string target = w.folder.File(name);
        w.dialogs.saveAnswers = {QString::fromStdString(target)};
        Trigger(w, "Saveas1");
        QVERIFY2(w.dialogs.errors.isEmpty(), name);
        QCOMPARE(w.session->SceneFileName(), target);
    }
}

void CommentaryTest::aCommentaryIsNeverSavedOverAScene_data() {
    QTest::addColumn<QString>("shown");      // the scene file opened
    QTest::addColumn<QString>("commentAt");  // what lies at its comment file's name
    QTest::addColumn<QString>("refusal");    // the end of the message; empty when it saves
    // Nothing is placed beforehand in this row: a scene called hazard.txt is its own comment file.
    QTest::newRow("the scene itself") << "hazard.txt"
                                      << ""
                                      << ": that is the scene file itself.";
    QTest::newRow("a link to the scene") << "orbit.kvrn"
                                         << "link"
                                         << ": that is the scene file itself.";
    QTest::newRow("another scene") << "orbit.kvrn"
                                   << "scene"
                                   << ": that file holds a scene.";
    // The last three rows fix the boundary. 6296 bytes with a zero as the last one count as a
    // scene; 6295 bytes with a zero do not, nor do 6296 bytes without any zero. Both the length
    // and a zero byte are needed for a refusal.
    QTest::newRow("binary of a record's length") << "orbit.kvrn"
                                                 << "zero at 6295"
                                                 << ": that file holds a scene.";
    QTest::newRow("binary one byte short") << "orbit.kvrn"
                                           << "zero in 6295"
                                           << "";
    QTest::newRow("text of a record's length") << "orbit.kvrn"
                                               << "text 6296"
                                               << "";
}

void CommentaryTest::aCommentaryIsNeverSavedOverAScene() {
    QFETCH(QString, shown);
    QFETCH(QString, commentAt);
    QFETCH(QString, refusal);
    WindowFixture w;
    w.Open();
    const std::string scene = w.WriteScene(shown.toStdString(), SomeScene());
    const std::string commentFile = storage::CommentFileNameOf(scene);
    if (commentAt == "link") {
        fs::create_symlink(scene, commentFile);
    } else if (commentAt == "scene") {
        // This literal must equal what CommentFileNameOf gives for orbit.kvrn, doubled dot
        // included; otherwise the other scene would not lie where the commentary is saved.
        w.WriteScene("orbit..txt", RunnableScene());
    } else if (commentAt.startsWith("zero")) {
        std::vector<unsigned char> bytes(commentAt == "zero at 6295" ? 6296 : 6295, 'b');
        // The zero is the last byte, at index 6295 in the longer file and 6294 in the shorter one.
        bytes.back() = 0;
        WriteBytes(commentFile, bytes);
    } else if (commentAt == "text 6296") {
        WriteBytes(commentFile, std::vector<unsigned char>(6296, 't'));
    }
    // Stays empty when the row puts nothing there. For the link, reading follows it, so these are
    // the scene's own bytes.
    const std::vector<unsigned char> before =
        fs::exists(commentFile) ? ReadBytes(commentFile) : std::vector<unsigned char>{};
    const std::vector<unsigned char> sceneBytes = ReadBytes(scene);

    w.dialogs.openAnswers = {QString::fromStdString(scene)};
    Trigger(w, "Open1");
    QVERIFY(w.dialogs.errors.isEmpty());
    // What holds a scene is not shown as a commentary.
    if (!refusal.isEmpty()) {
        QCOMPARE(Memo(w)->toPlainText(), QString());
    }
    // Typing replaces the selection, so text loaded from an existing comment file, such as the
    // 6296 letters, does not remain around "my notes".
    Memo(w)->selectAll();
    TypeComment(w, "my notes");
    // The user agrees to save in every row, so a refusal comes after the question and not instead
    // of it.
    w.dialogs.yesNoAnswers = {true};
    LeaveComment(w);
    QCOMPARE(w.dialogs.questions, QStringList{Question});
    // Holds whether the save succeeds or is refused.
    QCOMPARE(ReadBytes(scene), sceneBytes);
    if (refusal.isEmpty()) {
        QVERIFY(w.dialogs.errors.isEmpty());
        QCOMPARE(Text(commentFile), std::string("my notes"));
    } else {
        QCOMPARE(w.dialogs.errors, QStringList{"Cannot save the commentary to " +
                                               QString::fromStdString(commentFile) + refusal});
        QCOMPARE(ReadBytes(commentFile), commentAt.isEmpty() ? sceneBytes : before);
    }
    // The scene still opens as it was.
    QVERIFY(testing::SameTaonState(
        [&] {
            // Unpacks the file afresh, to show that the record on disk can still be read and gives
            // the same taons.
            Scene s;
            storage::UnpackSceneRecord(storage::ReadSceneFile(scene), s);
            return s;
        }(),
        SomeScene()));
}

void CommentaryTest::aSceneWithoutACommentFileShowsNone() {
    const char* const doors[] = {"Open", "command line", "start-up", "Taons", "Taons, missing"};
    for (const char* door : doors) {
        WindowFixture w;
        const std::string noted = w.WriteScene("noted.kvrn", SomeScene());
        // Written directly through storage, so the commentary exists before any window does.
        // plain.kvrn gets none, and gone.kvrn is never created at all.
        storage::SaveCommentText(noted, {"about noted"});
        const std::string plain = w.WriteScene("plain.kvrn", SomeScene());
        const std::string gone = w.folder.File("gone.kvrn");
        const std::string target = std::string(door) == "Taons, missing" ? gone : plain;
        // Except at start-up, the noted scene is opened first, so the memo holds text that the
        // next scene has to clear.
        w.WriteStartFile(std::string(door) == "start-up" ? plain : noted);
        w.Open();
        if (std::string(door) != "start-up") {
            QCOMPARE(Memo(w)->toPlainText(), QString("about noted"));
        }
        if (std::string(door) == "Open") {
            w.dialogs.openAnswers = {QString::fromStdString(plain)};
            Trigger(w, "Open1");
        } else if (std::string(door) == "command line") {
            w.form->Run([&] { w.form->fileCommands().OpenSceneFile(plain); });
        } else if (std::string(door) != "start-up") {
            // The start file is changed while the window is open, and the menu action then has to
            // pick up the scene it now names, or cope with its absence.
            w.WriteStartFile(target);
            Trigger(w, "Daons1");
        }
        QCOMPARE(Memo(w)->toPlainText(), QString());
        // Nothing was typed: leaving the memo asks nothing and writes nothing.
        LeaveComment(w);
        QVERIFY2(w.dialogs.questions.isEmpty(), door);
        QVERIFY(!fs::exists(storage::CommentFileNameOf(target)));
        // Clearing the memo must not be taken for an edit that empties the previous scene's
        // comment file.
        QCOMPARE(Text(storage::CommentFileNameOf(noted)), std::string("about noted"));

        // And back to the scene with a commentary: it is shown, and is no change of the user's.
        if (std::string(door) == "Open" || std::string(door) == "Taons") {
            w.dialogs.openAnswers = {QString::fromStdString(noted)};
            Trigger(w, "Open1");
            QCOMPARE(Memo(w)->toPlainText(), QString("about noted"));
            LeaveComment(w);
            QVERIFY(w.dialogs.questions.isEmpty());
        }
    }
}

void CommentaryTest::aChangeTypedIsOfferedBeforeTheCommentaryIsReplaced() {
    // Runs once with the answer yes and once with no; the files expected on disk follow that
    // answer.
    for (const bool save : {true, false}) {
        WindowFixture w;
        const std::string first = w.WriteScene("first.kvrn", SomeScene());
        const std::string second = w.WriteScene("second.kvrn", SomeScene());
        w.WriteStartFile(first);
        w.Open();
        // Typed, and the menu used without leaving the memo.
        TypeComment(w, "about the first");
        w.dialogs.yesNoAnswers = {save};
        w.dialogs.openAnswers = {QString::fromStdString(second)};
        Trigger(w, "Open1");
        // The question comes although the memo never lost focus, and it comes once.
        QCOMPARE(w.dialogs.questions, QStringList{Question});
        QCOMPARE(w.session->SceneFileName(), second);
        QCOMPARE(Memo(w)->toPlainText(), QString());
        // The text went to its own scene's comment file, or nowhere; never to the new scene's.
        QCOMPARE(fs::exists(storage::CommentFileNameOf(first)), save);
        if (save) {
            QCOMPARE(Text(storage::CommentFileNameOf(first)), std::string("about the first"));
        }
        // Whichever answer was given, the matter is settled: the count stays at 1, so declined
        // text is not offered again for the new scene.
        LeaveComment(w);
        QCOMPARE(w.dialogs.questions.size(), 1);
        QVERIFY(!fs::exists(storage::CommentFileNameOf(second)));

        // Taons offers it too.
        TypeComment(w, "about the second");
        w.dialogs.yesNoAnswers = {save};
        // Points the start file back at the first scene, so the menu action leaves the second one
        // while its text is still unsaved.
        w.WriteStartFile(first);
        Trigger(w, "Daons1");
        // One question from Open1 and one from Daons1, counted over the life of this window.
        QCOMPARE(w.dialogs.questions.size(), 2);
        QCOMPARE(w.session->SceneFileName(), first);
        QCOMPARE(fs::exists(storage::CommentFileNameOf(second)), save);
        QVERIFY(w.dialogs.errors.isEmpty());
    }
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CommentaryTest)
#include "commentary_test.moc"
