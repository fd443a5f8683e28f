// Every message about a file names the file and ends with the reason the system gave, through
// each command that reads or writes one.

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "storage/comment_file.h"
#include "ui/common/file_messages.h"
#include "ui/editor/edit_dlg.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::Trigger;
using kelvarin::testing::UseEditor;
using kelvarin::testing::WindowFixture;
using kelvarin::testing::WriteBytes;
namespace fs = std::filesystem;

namespace {

// A window on "current.kvrn", named in the start file.
std::string OpenOnScene(WindowFixture& w) {
    Scene s = RunnableScene();
    PlaceTaon(s, 1, 0.25L, 0, 0);
    const std::string path = w.WriteScene("current.kvrn", s);
    // Has to precede Open(), which reads the start file to find the scene to load.
    w.WriteStartFile(path);
    w.Open();
    return path;
}

// Presses one of the editor's buttons, given by object name, with target as the only answer to its
// save dialog. reject() then leaves the editor, which a failed save would not do for certain.
void SaveThrough(WindowFixture& w, const char* button, const std::string& target) {
    w.dialogs.saveAnswers = {QString::fromStdString(target)};
    UseEditor(w, [&](ui::EditDlg& d) {
        d.findChild<QAbstractButton*>(button)->click();
        d.reject();
    });
}

}  // namespace

// The first test provokes the messages through the window's commands; the second builds them
// directly, for names that would be awkward to create as real files.
class FileMessagesTest : public QObject {
    Q_OBJECT

  private slots:
    void everyCommandNamesTheFile();
    void namesAreShownWhole();
};

void FileMessagesTest::everyCommandNamesTheFile() {
    // Each case arranges a window and a fault, runs one command and gives the file it names,
    // the verb and the reason.
    struct Case {
        const char* command;
        // Each function opens the window itself, since the start-up cases must put their fault in
        // place before Open(). It returns the path that the message has to name.
        std::function<std::string(WindowFixture&)> run;  // returns the file to be named
        const char* verb;
        const char* reason;
    };
    // The folder "none" is never created, so writing fails on the way to the file, yet the message
    // must give the file's full path.
    const auto missingFolder = [](WindowFixture& w) { return w.folder.File("none/x.kvrn"); };
    const Case cases[] = {
        {"Save",
         [](WindowFixture& w) {
             const std::string current = OpenOnScene(w);
             // A folder takes the place of the scene file. The session still holds the name, so
             // Save goes there without asking and is denied.
             fs::remove(current);
             fs::create_directory(current);
             Trigger(w, "Save1");
             return current;
         },
         "write", "File access denied"},
        {"Save As",
         [&](WindowFixture& w) {
             OpenOnScene(w);
             w.dialogs.saveAnswers = {QString::fromStdString(missingFolder(w))};
             Trigger(w, "Saveas1");
             return missingFolder(w);
         },
         "write", "File not found"},
        {"zeroing's save",
         [&](WindowFixture& w) {
             OpenOnScene(w);
             w.dialogs.saveAnswers = {QString::fromStdString(missingFolder(w))};
             w.Find<QToolButton>("Null00")->click();
             return missingFolder(w);
         },
         "write", "File not found"},
        {"editor OK",
         [&](WindowFixture& w) {
             OpenOnScene(w);
             SaveThrough(w, "OKBtn", missingFolder(w));
             return missingFolder(w);
         },
         "write", "File not found"},
        {"editor Save As",
         [&](WindowFixture& w) {
             OpenOnScene(w);
             SaveThrough(w, "Saveas", missingFolder(w));
             return missingFolder(w);
         },
         "write", "File not found"},
        {"Open, short",
         [](WindowFixture& w) {
             OpenOnScene(w);
             const std::string bad = w.folder.File("short.kvrn");
             // One byte less than the 6296 of a full record.
             WriteBytes(bad, std::vector<unsigned char>(6295, 1));
             w.dialogs.openAnswers = {QString::fromStdString(bad)};
             Trigger(w, "Open1");
             return bad;
         },
         "read", "Read beyond end of file"},
        {"Open, missing",
         [](WindowFixture& w) {
             OpenOnScene(w);
             w.dialogs.openAnswers = {QString::fromStdString(w.folder.File("gone.kvrn"))};
             Trigger(w, "Open1");
             return w.folder.File("gone.kvrn");
         },
         "read", "File not found"},
        {"commentary",
         [](WindowFixture& w) {
             const std::string current = OpenOnScene(w);
             const std::string commentFile = storage::CommentFileNameOf(current);
             // Blocks the comment file alone; the scene stays readable. The message must therefore
             // name the comment file, not the scene it belongs to.
             fs::create_directory(commentFile);
             auto* memo = w.Find<QPlainTextEdit>("Comment");
             memo->setFocus(Qt::MouseFocusReason);
             QTest::keyClicks(memo, "notes");
             w.dialogs.yesNoAnswers = {true};
             // Leaving the memo raises the question, and the queued "yes" leads to the write that
             // fails.
             w.Find<QLineEdit>("EditA1")->setFocus(Qt::MouseFocusReason);
             QCoreApplication::processEvents();
             return commentFile;
         },
         "write", "File access denied"},
        {"start-up, short scene",
         [](WindowFixture& w) {
             const std::string bad = w.folder.File("short.kvrn");
             WriteBytes(bad, std::vector<unsigned char>(10, 1));
             // Both files are in place before Open(), so the message arises while the window
             // starts, with no command given.
             w.WriteStartFile(bad);
             w.Open();
             return bad;
         },
         "read", "Read beyond end of file"},
        {"start-up, start file a folder",
         [](WindowFixture& w) {
             fs::create_directories(w.StartFilePath());
             w.Open();
             return w.StartFilePath();
         },
         "read", "File access denied"},
        {"Taons, short scene",
         [](WindowFixture& w) {
             OpenOnScene(w);
             const std::string bad = w.folder.File("short.kvrn");
             WriteBytes(bad, std::vector<unsigned char>(6000, 1));
             // The window is already open on a good scene. Daons1 reads the start file anew, so it
             // meets the short file named here.
             w.WriteStartFile(bad);
             Trigger(w, "Daons1");
             return bad;
         },
         "read", "Read beyond end of file"},
    };
    for (const Case& c : cases) {
        WindowFixture w;
        const std::string file = c.run(w);
        // Passing all three values in one arg() call replaces the markers in a single pass, so a
        // percent sign in the path cannot be taken for another marker.
        const QString expected =
            QString("Cannot %1 %2: %3").arg(c.verb, QString::fromStdString(file), c.reason);
        // Comparing the full list demands exactly one message per fault; on failure the command's
        // name and all messages are printed.
        QVERIFY2(w.dialogs.errors == QStringList{expected},
                 qPrintable(QString(c.command) + ": " + w.dialogs.errors.join(" | ")));
    }
}

void FileMessagesTest::namesAreShownWhole() {
    const FileError reason("Disk full");
    // The name with a zero byte is built with its length, 11, because a plain literal would end at
    // that byte; it is shown as a backslash and 0. The last name has 1001 bytes, 600 a and 401 b:
    // the first 480 are all a, the last 480 are 79 a and 401 b, and the 41 a between them give way
    // to the ellipsis.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"/s/orbit.kvrn", "/s/orbit.kvrn"},
        {"/s/orbit .kvrn  ", "/s/orbit .kvrn  "},  // spaces at the end stay
        {std::string("/s/a\0b.kvrn", 11), "/s/a\\0b.kvrn"},
        {std::string(1000, 'a'), std::string(1000, 'a')},  // the longest shown whole
        // One byte longer: the first and the last 480 bytes, the middle left out.
        {std::string(600, 'a') + std::string(401, 'b'),
         std::string(480, 'a') + "\u2026" + std::string(79, 'a') + std::string(401, 'b')},
    };
    for (const auto& c : cases) {
        const FileErrorIn error = ui::CannotWrite(c.name, reason);
        QCOMPARE(std::string(error.what()), "Cannot write " + c.shown + ": Disk full");
        // Only the message is shortened or escaped; file() keeps the name as it was given, so
        // callers can still use it as a path.
        QCOMPARE(error.file(), c.name);
    }
    // A long name is cut between characters, never inside one.
    std::string wide;
    // Two bytes a turn end at 1200 bytes, or 600 characters, which is above the 1000 shown whole,
    // so this name has to be cut.
    while (wide.size() < 1200) {
        wide += "\xC3\xBC";  // ü, two bytes
    }
    const QString shown = QString::fromUtf8(ui::CannotRead(wide, reason).what());
    // Half a character left at a cut would decode to the replacement character. The ellipsis
    // checked next proves that the name was cut at all.
    QVERIFY(!shown.contains(QChar::ReplacementCharacter));
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.endsWith(QString::fromUtf8("\xC3\xBC: Disk full")));
}

QTEST_MAIN(FileMessagesTest)
#include "file_messages_test.moc"
