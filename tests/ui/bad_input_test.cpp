// Bad input through every door of the window program: the number boxes of both windows, scene
// files and names through every command that reads or writes a scene, and start files holding
// junk. Each gives a clear message (or the program's fallback) and changes nothing else.

#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>

#include "editor_fixture.h"
#include "figures/figure_builder.h"
#include "storage/comment_file.h"
#include "ui/editor/edit_dlg.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::Click;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::ReadBytes;
using kelvarin::testing::RecordOf;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::Trigger;
using kelvarin::testing::UseEditor;
using kelvarin::testing::WindowFixture;
using kelvarin::testing::WriteBytes;
namespace fs = std::filesystem;

namespace {

// The text is quoted exactly as it stands in the box, so a box holding one blank reports ' '
// between the quotes.
QString NotAFloat(const QString& text) {
    return QString("'%1' is not a valid floating point value").arg(text);
}

// "Cannot read /path/x.kvrn: Read beyond end of file" and its like: the file, then the reason.
QString Cannot(const char* verb, const std::string& file, const QString& reason) {
    // All three parts are filled in by one call of arg, so a "%1" that happens to occur in a file
    // name is not replaced in a second pass.
    return QString("Cannot %1 %2: %3").arg(verb, QString::fromStdString(file), reason);
}

QString NotAnInteger(const QString& text) {
    return QString("'%1' is not a valid integer value").arg(text);
}

Scene SomeScene() {
    Scene s = RunnableScene();
    s.DT = 0.005L;
    s.A2 = 1.0L / 3.0L;  // more digits than a box shows
    PlaceTaon(s, 1, 0.3L, 0, 0, 0.1L, 0.2L, 0.3L);
    PlaceTaon(s, 51, -0.3L, 0, 0.4L, -0.1L, 0, 0);
    s.V[7] = 4;  // an empty slot's values travel with the scene
    return s;
}

// The scene's file bytes, cut or lengthened to `size`.
std::vector<unsigned char> SceneBytes(std::size_t size) {
    const storage::SceneRecord record = RecordOf(SomeScene());
    std::vector<unsigned char> bytes(record.begin(), record.end());
    // A smaller size cuts off the end of the record. A larger one appends 0xEE bytes, which would
    // show in the scene if a reader took them for values.
    bytes.resize(size, 0xEE);
    return bytes;
}

// A window showing SomeScene from "current.kvrn", named in the start file.
std::string OpenOnScene(WindowFixture& w) {
    // The order matters: the window reads the start file when it opens, so both the scene and the
    // start file naming it must be on disk by then.
    const std::string path = w.WriteScene("current.kvrn", SomeScene());
    w.WriteStartFile(path);
    w.Open();
    return path;
}

// Moves the focus away from a main window box, as a click elsewhere does.
void LeaveBox(WindowFixture& w, QLineEdit* box) {
    // The box first gets the focus so that it has one to lose. The focus then goes to EditG3, or
    // to EditG2 when EditG3 is the box itself, and the pending events are run so that messages
    // have arrived before the caller checks them.
    box->setFocus(Qt::OtherFocusReason);
    auto* other = w.Find<QLineEdit>(box->objectName() == "EditG3" ? "EditG2" : "EditG3");
    other->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

// What each entry of a folder is: a file's bytes, or its kind.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    // Not recursive: a subfolder is noted by its kind alone, so a change inside it does not show
    // here.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The status of the entry itself is taken, without following links, so a dangling link is
        // recorded with its target instead of seeming to be missing.
        const auto status = fs::symlink_status(entry.path());
        std::string what;
        if (fs::is_symlink(status)) {
            what = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            what = "folder";
        } else if (fs::is_fifo(status)) {
            // Pipes must be sorted out before the reading branch, because opening a pipe for
            // reading waits until somebody writes to it.
            what = "pipe";
        } else {
            // The word "file " in front keeps a file whose content is "pipe" or "folder" distinct
            // from a real one.
            const auto bytes = ReadBytes(entry.path().string());
            what = "file " + std::string(bytes.begin(), bytes.end());
        }
        contents[entry.path().filename().string()] = what;
    }
    return contents;
}

// Everything a failed command must leave as it was.
struct Snapshot {
    Scene state;
    bool imageMode = false;
    std::string sceneFileName, lastFileName;
    int stepCount = 0;
    QStringList texts;  // FName, the commentary and the 19 parameter boxes
    bool goEnabled = false;
    bool null00Enabled = false;
    std::map<std::string, std::string> files;  // the test folder and the start file's folder
};

// Tests call this once before the action and again through VERIFY_UNCHANGED. The scene is copied
// into the snapshot, so what the window does later does not reach it.
Snapshot Take(WindowFixture& w) {
    Snapshot s;
    s.state = w.State();
    s.imageMode = w.session->ImageMode();
    s.sceneFileName = w.session->SceneFileName();
    s.lastFileName = w.session->LastFileName();
    s.stepCount = w.session->StepCount();
    ui::MainFormControls& c = w.form->controls();
    s.texts << c.FName->text() << c.Comment->toPlainText();
    for (QLineEdit* box : c.ParameterBoxes) {
        s.texts << box->text();
    }
    s.goEnabled = c.Go->isEnabled();
    s.null00Enabled = c.Null00->isEnabled();
    s.files = FolderContents(w.folder.path());
    const fs::path startFolder = fs::path(w.StartFilePath()).parent_path();
    // The folder of the start file may not exist yet, for instance before a first start file is
    // written. The prefix "config: " keeps its entries apart from entries of the same name in the
    // test folder.
    if (fs::is_directory(startFolder)) {
        for (const auto& [name, what] : FolderContents(startFolder)) {
            s.files["config: " + name] = what;
        }
    }
    return s;
}

// The first things that differ, or nothing.
QString Differences(const Snapshot& a, const Snapshot& b) {
    // The first argument is the earlier snapshot. The report quotes the later values, since those
    // are the unexpected ones.
    QStringList found;
    // Compares bit patterns, so a zero that changed its sign counts as a change.
    if (!testing::SameTaonState(a.state, b.state)) {
        found << "the taons or parameters";
    }
    if (a.imageMode != b.imageMode) {
        found << "the mode";
    }
    if (a.sceneFileName != b.sceneFileName) {
        found << "SceneFileName " + QString::fromStdString(b.sceneFileName);
    }
    if (a.lastFileName != b.lastFileName) {
        found << "LastFileName " + QString::fromStdString(b.lastFileName);
    }
    if (a.stepCount != b.stepCount) {
        found << "the step count";
    }
    if (a.texts != b.texts) {
        found << "the shown texts " + b.texts.join(" | ");
    }
    if (a.goEnabled != b.goEnabled || a.null00Enabled != b.null00Enabled) {
        found << "the buttons";
    }
    if (a.files != b.files) {
        QStringList names;
        // Lists entries that are new or have other content. An entry that vanished is not named,
        // but the maps still differ, so the report then reads "the files ()".
        for (const auto& [name, what] : b.files) {
            const auto before = a.files.find(name);
            if (before == a.files.end() || before->second != what) {
                names << QString::fromStdString(name);
            }
        }
        found << "the files (" + names.join(", ") + ")";
    }
    return found.join("; ");
}

// A macro and not a function because QVERIFY2 returns from the function it stands in: here a
// failure ends the test itself. The third argument says which box or command was being tried.
#define VERIFY_UNCHANGED(before, w, where)                                                \
    do {                                                                                  \
        const QString differences = Differences(before, Take(w));                         \
        QVERIFY2(differences.isEmpty(), qPrintable(QString(where) + ": " + differences)); \
    } while (false)

// A text put into a box as a paste does it: the key filter does not see it.
void Paste(QLineEdit* box, const QString& text) {
    // setText marks the box as unmodified, so the flag has to be set afterwards to make the text
    // count as the user's edit. In the opposite order the flag would be lost.
    box->setText(text);
    box->setModified(true);
}

// A box given back the text the program wrote into it, unedited.
void Restore(QLineEdit* box, const QString& shown) {
    // With the flag clear the box counts as untouched. The tests then expect the value behind it
    // to keep its bits, even where the shown text is rounded, as for A2 with 1/3.
    box->setText(shown);
    box->setModified(false);
}

// The main window and the editor share these rows, so both must refuse the same texts. Each row
// carries its separator, because "0,5" is wrong under a full stop and "0.5" under a comma.
void AddBadNumberRows() {
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("text");
    const struct {
        char separator;
        const char* row;
        const char* text;
    } rows[] = {
        {'.', "empty", ""},
        {'.', "blank", " "},
        {'.', "lone minus", "-"},
        {'.', "lone plus", "+"},
        {'.', "lone separator", "."},
        {'.', "minus and separator", "-."},
        {'.', "two separators", "1.2.3"},
        {'.', "separators together", "1..2"},
        {'.', "wrong separator", "0,5"},
        {'.', "wrong separator and exponent", "1,5e3"},
        {'.', "huge exponent", "1E99999"},
        {'.', "huge negative", "-1E99999"},
        {'.', "just above the largest", "1.2E4932"},
        {'.', "NAN", "NAN"},
        {'.', "nan", "nan"},
        {'.', "INF", "INF"},
        {'.', "-inf", "-inf"},
        {'.', "Infinity", "Infinity"},
        {'.', "exponent without digits", "1e"},
        {'.', "exponent sign without digits", "1e+"},
        {'.', "exponent without mantissa", "e5"},
        {'.', "separator and exponent", ".e5"},
        {'.', "hexadecimal", "0x10"},
        {'.', "hexadecimal float", "0x1p3"},
        {'.', "inner blank", "1 000"},
        {'.', "two signs", "--1"},
        {'.', "fractional exponent", "1e5.5"},
        {'.', "d exponent", "1d5"},
        {'.', "fullwidth digit", "\uFF15"},
        {'.', "Arabic-Indic digit", "\u0663"},
        {'.', "no-break space", "1\u00A0"},
        {',', "comma: empty", ""},
        {',', "comma: lone minus", "-"},
        {',', "comma: lone separator", ","},
        {',', "comma: two separators", "1,2,3"},
        {',', "comma: wrong separator", "0.5"},
        {',', "comma: wrong separator and exponent", "1.5e3"},
        {',', "comma: both separators", "1,5.0"},
        {',', "comma: huge exponent", "1E99999"},
        {',', "comma: huge negative", "-1E99999"},
        {',', "comma: nan", "nan"},
        {',', "comma: INF", "INF"},
        {',', "comma: exponent without mantissa", "e5"},
        {',', "comma: hexadecimal", "0x10"},
    };
    for (const auto& row : rows) {
        // The texts are decoded as UTF-8 because some hold digits and blanks from outside ASCII;
        // those must reach the box as one character each.
        QTest::newRow(row.row) << row.separator << QString::fromUtf8(row.text);
    }
}

// A scene file that does not read, by kind: a length in bytes, a folder, a dangling link or
// a pipe.
std::string MakeUnreadableScene(WindowFixture& w, const QString& kind) {
    // A kind that is no known word is read as a length, so "6295" makes a scene file one byte
    // short of a whole record. A word that is not a number would give length 0 and thus an empty
    // file.
    const std::string path = w.folder.File("bad.kvrn");
    if (kind == "folder") {
        fs::create_directory(path);
        WriteBytes(path + "/inside", {'k'});
    } else if (kind == "dangling link") {
        // The target of the link is never created, so the link exists while what it names does
        // not.
        fs::create_symlink(w.folder.File("gone.kvrn"), path);
    } else if (kind == "pipe") {
        ::mkfifo(path.c_str(), 0600);
    } else {
        WriteBytes(path, SceneBytes(static_cast<std::size_t>(kind.toInt())));
    }
    return path;
}

// A name no scene can be written to, by kind.
std::string MakeRefusingTarget(WindowFixture& w, const QString& kind) {
    // Some kinds create an obstacle under the name, others only return a name that cannot be
    // created. The caller therefore takes its snapshot after this call, with the obstacle already
    // in it.
    const std::string path = w.folder.File("target.kvrn");
    if (kind == "folder") {
        fs::create_directory(path);
    } else if (kind == "pipe") {
        ::mkfifo(path.c_str(), 0600);
    } else if (kind == "missing folder") {
        return w.folder.File("missing/target.kvrn");
    } else if (kind == "under a file") {
        WriteBytes(w.folder.File("plain"), {'x'});
        return w.folder.File("plain/target.kvrn");
    } else if (kind == "dangling link") {
        // The link points into a folder that does not exist. Pointing to a missing file in an
        // existing folder would not do, since writing through such a link can create the file.
        fs::create_symlink(w.folder.File("missing/target.kvrn"), path);
    } else if (kind == "name too long") {
        // Common Linux file systems allow 255 bytes in one name, so 256 is the shortest length
        // that is refused.
        return w.folder.File(std::string(256, 'n'));
    } else if (kind == "procfs") {
        return "/proc/kelvarin-bad-input.kvrn";
    } else if (kind == "sysfs") {
        return "/sys/kelvarin-bad-input.kvrn";
    }
    return path;
}

bool IsEasySquare(const ui::Session& session) {
    const Scene& s = session.State();
    // Recognises the scene by three marks, compared exactly with extended literals. SomeScene has
    // 0.3 in X[1], so the two cannot be confused.
    return !session.ImageMode() && s.X[1] == 0.212L && s.B3 == 2.718L && s.IsPresent(4);
}

// The built-in figure, as start-up shows it.
bool ShowsTheFigure(const ui::Session& session) {
    // Builds the figure afresh and compares the shown x and z of all slots bit by bit, from 1
    // since slot numbers start there. Matching positions are not enough: the session must be in
    // image mode too.
    const Scene& s = session.State();
    Scene figure;
    figures::BuildImageFigure(figure, 1);
    for (int k = 1; k <= MaxTaons; ++k) {
        if (!SameBits(s.ShownX[k], figure.ShownX[k]) || !SameBits(s.ShownZ[k], figure.ShownZ[k])) {
            return false;
        }
    }
    return session.ImageMode();
}

}  // namespace

// A slot ending in _data supplies the rows for the test of the same name. Each test sets up its
// own WindowFixture, so none relies on what another left behind.
class BadInputTest : public QObject {
    Q_OBJECT

  private slots:
    void mainParameterBoxesRefuseBadText_data();
    void mainParameterBoxesRefuseBadText();
    void editorNumberBoxesRefuseBadText_data();
    void editorNumberBoxesRefuseBadText();
    void calculatorNumbersRefuseBadText();
    void tooSmallValuesReadAsZeroOrDenormal();

    void sceneFilesThatDoNotRead_data();
    void sceneFilesThatDoNotRead();
    void longerSceneFilesReadTheirFirstRecord();
    void placesThatRefuseAWrite_data();
    void placesThatRefuseAWrite();

    void startFileHoldingJunk_data();
    void startFileHoldingJunk();
    void startFileThatIsAFolder();
};

void BadInputTest::mainParameterBoxesRefuseBadText_data() {
    AddBadNumberRows();
}

void BadInputTest::mainParameterBoxesRefuseBadText() {
    QFETCH(char, separator);
    QFETCH(QString, text);
    WindowFixture w(separator);
    OpenOnScene(w);
    // One window and one snapshot serve all the boxes, so the loop has to bring the window back to
    // this state after each box.
    const Snapshot before = Take(w);
    for (QLineEdit* box : w.form->controls().ParameterBoxes) {
        const QString shown = box->text();
        box->setFocus(Qt::OtherFocusReason);
        Paste(box, text);
        LeaveBox(w, box);
        // Comparing the whole list also catches a message that is given twice for one bad text.
        QCOMPARE(w.dialogs.errors, QStringList{NotAFloat(text)});
        QCOMPARE(box->text(), text);  // kept for the user to mend
        // The snapshot includes the texts of the boxes, so the old text must be back before the
        // comparison. The errors are cleared as well, or the next box would be charged with this
        // message.
        Restore(box, shown);
        w.dialogs.errors.clear();
        VERIFY_UNCHANGED(before, w, box->objectName());
    }
}

void BadInputTest::editorNumberBoxesRefuseBadText_data() {
    AddBadNumberRows();
}

void BadInputTest::editorNumberBoxesRefuseBadText() {
    QFETCH(char, separator);
    QFETCH(QString, text);
    WindowFixture w(separator);
    OpenOnScene(w);
    const Snapshot before = Take(w);
    // The answer is there although no dialog should appear. If OK or Save As went on despite the
    // bad text, it would get a name and write never.kvrn, and both the dialog count and the folder
    // contents would show it.
    w.dialogs.saveAnswers = {QString::fromStdString(w.folder.File("never.kvrn"))};
    UseEditor(w, [&](ui::EditDlg& d) {
        ui::EditDlgControls& c = d.controls();
        // Copied into vectors so that one table can hold both groups of boxes. The table keeps
        // references, so the vectors must live as long as it does.
        const std::vector<QLineEdit*> taonBoxes(c.TaonBoxes.begin(), c.TaonBoxes.end());
        const std::vector<QLineEdit*> parameterBoxes(c.ParameterBoxes.begin(),
                                                     c.ParameterBoxes.end());
        // Submit is tried with the boxes of a taon, the other two commands with the parameter
        // boxes.
        const struct {
            const char* command;
            const std::vector<QLineEdit*>& boxes;
        } commands[] = {
            {"Submit", taonBoxes}, {"OKBtn", parameterBoxes}, {"Saveas", parameterBoxes}};
        // Submit would change the presence too.
        c.DaoTrue->setChecked(false);
        for (const auto& command : commands) {
            for (std::size_t n = 0; n < command.boxes.size(); ++n) {
                // The good value goes into the following box and wraps round at the end, so for
                // the last box it sits in the first. There a command that stored values while
                // still reading the boxes in order would already have taken the 4.
                QLineEdit* box = command.boxes[n];
                // A good value in another box, which must not be stored either.
                QLineEdit* good = command.boxes[(n + 1) % command.boxes.size()];
                const QString shown = box->text();
                const QString goodShown = good->text();
                Paste(good, "4");
                Paste(box, text);
                Click(d, command.command);
                const QString where = QString("%1 with %2").arg(command.command, box->objectName());
                // Exactly one message, quoting the bad text: the good value beside it must not add
                // one.
                QVERIFY2(w.dialogs.errors == QStringList{NotAFloat(text)},
                         qPrintable(where + ": " + w.dialogs.errors.join(" | ")));
                // The editor has to stay open with the text in place, so that the user can correct
                // it. The taons and parameters are compared at once, before any later command
                // could hide a change.
                QVERIFY2(d.isVisible(), qPrintable(where));
                QVERIFY(d.result() != QDialog::Accepted);
                QCOMPARE(box->text(), text);
                QVERIFY2(testing::SameTaonState(w.State(), before.state), qPrintable(where));
                // Both boxes are put back as unedited texts, so the next command starts from the
                // values the program itself had shown.
                Restore(box, shown);
                Restore(good, goodShown);
                w.dialogs.errors.clear();
            }
        }
        Click(d, "CancelBtn");
    });
    QCOMPARE(w.dialogs.saveDialogsShown, 0);
    VERIFY_UNCHANGED(before, w, "after the editor");
}

void BadInputTest::calculatorNumbersRefuseBadText() {
    // Whole numbers only, so "1.5" and "1E3", which the number boxes accept, are refused here.
    // 2147483648 and -2147483649 lie just outside 32 bits.
    const char* const texts[] = {"",    " ",   "-",    "+",          "1.5",
                                 "1,5", "1E3", "0x10", "2147483648", "-2147483649",
                                 "NAN", "1 2", "--1",  "\u0663",     "99999999999"};
    WindowFixture w;
    OpenOnScene(w);
    const Snapshot before = Take(w);
    UseEditor(w, [&](ui::EditDlg& d) {
        for (const ui::DistanceCalculator& calculator : d.controls().Calculators) {
            // A valid calculation comes first, so that a result is on show. Without it the later
            // check that a refused number leaves the result alone would only compare empty texts.
            Paste(calculator.Part1, "1");
            Paste(calculator.Part2, "51");
            QTest::mouseClick(calculator.Calculate, Qt::LeftButton);
            const QString result = calculator.Result->text();
            QCOMPARE(result, QString("0.721110255092798"));  // sqrt(0.6² + 0.4²)
            for (const char* raw : texts) {
                const QString text = QString::fromUtf8(raw);
                for (QLineEdit* bad : {calculator.Part1, calculator.Part2}) {
                    // Both boxes get good numbers again before the bad one replaces one of them.
                    // Just one box is then at fault, and the message must name that one as "first"
                    // or "second".
                    Paste(calculator.Part1, "1");
                    Paste(calculator.Part2, "51");
                    Paste(bad, text);
                    QTest::mouseClick(calculator.Calculate, Qt::LeftButton);
                    const QString box = bad == calculator.Part1 ? "first" : "second";
                    // The message combines the calculator's own number, the box and the parser's
                    // reason. For Number 2 and "1.5" in the second box it reads "Calculation of
                    // distance 2, second taon: '1.5' is not a valid integer value".
                    QCOMPARE(w.dialogs.errors,
                             QStringList{QString("Calculation of distance %1, %2 taon: ")
                                             .arg(calculator.Number)
                                             .arg(box) +
                                         NotAnInteger(text)});
                    QCOMPARE(calculator.Result->text(), result);
                    w.dialogs.errors.clear();
                }
            }
        }
        QVERIFY(d.isVisible());
        Click(d, "CancelBtn");
    });
    VERIFY_UNCHANGED(before, w, "after the calculators");
}

// Numbers too small are accepted where numbers too large are refused. 1E-99999 becomes zero with
// its sign kept, 3.7E-4951 becomes the smallest denormal, about 3.645E-4951, and 1E-4940 lies
// among the denormals, which end near 3.36E-4932.
void BadInputTest::tooSmallValuesReadAsZeroOrDenormal() {
    const Extended smallest = std::numeric_limits<Extended>::denorm_min();
    const struct {
        char separator;
        const char* text;
        Extended value;  // 1 stands for "some denormal"
    } cases[] = {
        {'.', "1E-99999", 0.0L},      {'.', "-1E-99999", -0.0L}, {',', "1,5E-99999", 0.0L},
        {'.', "3.7E-4951", smallest}, {'.', "1E-4940", 1.0L},    {',', "-2,5e-4945", 1.0L},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        WindowFixture w(c.separator);
        OpenOnScene(w);
        // The same text goes in by two ways: a main window box that commits when the focus leaves
        // it, and the editor's first taon box, which Submit stores in X[1].
        auto* box = w.Find<QLineEdit>("EditC2");
        box->setFocus(Qt::OtherFocusReason);
        Paste(box, text);
        LeaveBox(w, box);
        Extended typedX = 0;
        UseEditor(w, [&](ui::EditDlg& d) {
            Paste(d.controls().TaonBoxes[0], text);
            Click(d, "Submit");
            // Taken straight after Submit, before Cancel closes the editor.
            typedX = w.State().X[1];
            Click(d, "CancelBtn");
        });
        QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(" | ")));
        for (const Extended value : {w.State().C2, typedX}) {
            // For these rows the test fixes only the class and the sign, not the bits. The zeros
            // are compared by bits, because == would take -0 for 0.
            if (c.value == 1.0L) {
                QCOMPARE(std::fpclassify(value), FP_SUBNORMAL);
                QCOMPARE(std::signbit(value), c.text[0] == '-');
            } else {
                QVERIFY2(SameBits(value, c.value), c.text);
            }
        }
    }
}

void BadInputTest::sceneFilesThatDoNotRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Tells a file that opens but ends too early from a name that cannot be opened at all. The
    // window treats the two differently at start-up and for Taons, and the test branches on it.
    QTest::addColumn<bool>("opens");
    QTest::newRow("empty") << "0"
                           << "Read beyond end of file" << true;
    QTest::newRow("one byte") << "1"
                              << "Read beyond end of file" << true;
    QTest::newRow("ten bytes") << "10"
                               << "Read beyond end of file" << true;
    QTest::newRow("one byte short") << "6295"
                                    << "Read beyond end of file" << true;
    QTest::newRow("folder") << "folder"
                            << "File access denied" << false;
    QTest::newRow("dangling link") << "dangling link"
                                   << "File not found" << false;
    QTest::newRow("pipe") << "pipe"
                          << "File access denied" << false;
}

void BadInputTest::sceneFilesThatDoNotRead() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, opens);
    {  // File > Open reports it and changes nothing.
        WindowFixture w;
        OpenOnScene(w);
        const std::string bad = MakeUnreadableScene(w, kind);
        // Taken after the bad file was made, so that the file itself belongs to the state that
        // must not change.
        const Snapshot before = Take(w);
        w.dialogs.openAnswers = {QString::fromStdString(bad)};
        Trigger(w, "Open1");
        QCOMPARE(w.dialogs.errors, QStringList{Cannot("read", bad, message)});
        VERIFY_UNCHANGED(before, w, "Open");
    }
    {  // Start-up: one that does not open gives the easy square under its name, quietly; one that
       // opens but is short is reported, and the figure stays.
        WindowFixture w;
        const std::string bad = MakeUnreadableScene(w, kind);
        w.WriteStartFile(bad);
        // There is no window yet to take a full snapshot of, so only the folder is recorded, to
        // show that start-up writes nothing into it.
        const auto files = FolderContents(w.folder.path());
        w.Open();
        ui::MainFormControls& c = w.form->controls();
        if (opens) {
            QCOMPARE(w.dialogs.errors, QStringList{Cannot("read", bad, message)});
            QVERIFY(ShowsTheFigure(*w.session));
            QVERIFY(!c.Go->isEnabled());
            QCOMPARE(c.FName->text(), QString("File Name"));
        } else {
            QVERIFY(w.dialogs.errors.isEmpty());
            QVERIFY(IsEasySquare(*w.session));
            QVERIFY(c.Go->isEnabled());
            QCOMPARE(c.FName->text(), QString("The easy square"));
            // The name from the start file stays current although nothing could be read from it,
            // so a later Save goes there. The test of refused writes relies on this.
            QCOMPARE(w.session->SceneFileName(), bad);
        }
        // The first parameter box shows the time step, which is 0.001 for the figure as well as
        // for the easy square.
        QCOMPARE(c.ParameterBoxes[0]->text(), QString("0.001"));
        QCOMPARE(FolderContents(w.folder.path()), files);
    }
    {  // Taons: the same choice, from a scene already shown, but a scene that does not open is
       // named too: the user asked for that scene.
        WindowFixture w;
        OpenOnScene(w);
        const std::string bad = MakeUnreadableScene(w, kind);
        // Rewritten after the window is open: the Taons command reads the start file anew, so it
        // meets the bad name while a good scene is on show.
        w.WriteStartFile(bad);
        const Snapshot before = Take(w);
        Trigger(w, "Daons1");
        if (opens) {
            QCOMPARE(w.dialogs.errors, QStringList{Cannot("read", bad, message)});
            VERIFY_UNCHANGED(before, w, "Taons");
        } else {
            QCOMPARE(w.dialogs.errors, QStringList{Cannot("read", bad, message) +
                                                   "\nThe easy square is shown in its place."});
            QVERIFY(w.dialogs.informations.isEmpty());
            QVERIFY(IsEasySquare(*w.session));
            QCOMPARE(w.form->controls().FName->text(), QString::fromStdString(bad));
            QCOMPARE(w.session->SceneFileName(), bad);
            // The scene and the texts have changed on purpose here, so only the files are compared
            // with the snapshot.
            QCOMPARE(Take(w).files, before.files);
        }
    }
}

void BadInputTest::longerSceneFilesReadTheirFirstRecord() {
    // The expected scene comes from a record of exactly the right size through the same unpacking.
    // What is compared is therefore what a correct read gives, not the scene before it was packed.
    storage::SceneRecord record{};
    const std::vector<unsigned char> exact = SceneBytes(storage::SceneRecordSize);
    std::copy(exact.begin(), exact.end(), record.begin());
    Scene expected;
    storage::UnpackSceneRecord(record, expected);
    // One surplus byte and several thousand: neither may be reported or find its way into the
    // scene.
    for (const std::size_t size : {6297u, 10000u}) {
        WindowFixture w;
        // Loaded between the three ways of reading. Without a different scene in between, the
        // window would still hold the expected one and the next check would pass even if nothing
        // was read.
        const std::string other = w.WriteScene("other.kvrn", RunnableScene());
        const std::string longer = w.folder.File("longer.kvrn");
        WriteBytes(longer, SceneBytes(size));

        w.WriteStartFile(longer);  // start-up
        w.Open();
        QVERIFY(testing::SameTaonState(w.State(), expected));
        QCOMPARE(w.form->controls().FName->text(), QString::fromStdString(longer));

        w.WriteStartFile(other);  // Open
        Trigger(w, "Daons1");
        w.dialogs.openAnswers = {QString::fromStdString(longer)};
        Trigger(w, "Open1");
        QVERIFY(testing::SameTaonState(w.State(), expected));

        w.WriteStartFile(other);  // Taons
        Trigger(w, "Daons1");
        w.WriteStartFile(longer);
        Trigger(w, "Daons1");
        QVERIFY(testing::SameTaonState(w.State(), expected));

        QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(" | ")));
        // Reading must not trim the file to one record either.
        QCOMPARE(ReadBytes(longer), SceneBytes(size));
    }
}

void BadInputTest::placesThatRefuseAWrite_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder") << "folder"
                            << "File access denied";
    QTest::newRow("pipe") << "pipe"
                          << "File access denied";
    QTest::newRow("missing folder") << "missing folder"
                                    << "File not found";
    QTest::newRow("under a file") << "under a file"
                                  << "File not found";
    QTest::newRow("dangling link") << "dangling link"
                                   << "File not found";
    QTest::newRow("name too long") << "name too long"
                                   << "Invalid filename";
    // procfs and sysfs refuse to create files even for the superuser.
    QTest::newRow("procfs") << "procfs"
                            << "File not found";
    QTest::newRow("sysfs") << "sysfs"
                           << "File access denied";
}

void BadInputTest::placesThatRefuseAWrite() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // These four ask for a name through the save dialog and so share one loop. Save has its own
    // block below, because it takes the current name without asking.
    const char* const saveAsDoors[] = {"Save As", "zeroing", "editor OK", "editor Save As"};
    for (const char* door : saveAsDoors) {
        WindowFixture w;
        OpenOnScene(w);
        const std::string target = MakeRefusingTarget(w, kind);
        // Not constant, because the zeroing button changes the scene before it saves and the
        // expected state has to follow.
        Snapshot before = Take(w);
        w.dialogs.saveAnswers = {QString::fromStdString(target)};
        // The name is wrapped in a std::string because comparing two character pointers would
        // compare addresses and not texts.
        if (door == std::string("Save As")) {
            Trigger(w, "Saveas1");
        } else if (door == std::string("zeroing")) {
            w.form->controls().Null00->click();
            for (int i = 1; i <= MaxTaons; ++i) {  // what the button does before it saves
                Scene& s = before.state;
                // The zeroed velocities stay although the write fails, so they are part of the
                // expected state. Empty slots are included: the 4 that SomeScene puts in V[7] must
                // be gone as well, while positions and parameters stay as they were.
                s.V[i] = s.U[i] = s.W[i] = s.NextV[i] = s.NextU[i] = s.NextW[i] = 0;
            }
        } else {
            const char* button = door == std::string("editor OK") ? "OKBtn" : "Saveas";
            UseEditor(w, [&](ui::EditDlg& d) {
                Paste(d.findChild<QLineEdit*>("EditB1"), "4");  // not taken over either
                Click(d, button);
                // A refused write keeps the editor open, so the edit is not lost; Cancel then
                // drops it, and the snapshot shows that B1 never reached the scene.
                QVERIFY(d.isVisible());
                QVERIFY(d.result() != QDialog::Accepted);
                Click(d, "CancelBtn");
            });
        }
        // The dialog comes once: a refused name is reported and not asked for again.
        QCOMPARE(w.dialogs.saveDialogsShown, 1);
        QVERIFY2(w.dialogs.errors == QStringList{Cannot("write", target, message)},
                 qPrintable(QString(door) + ": " + w.dialogs.errors.join(" | ")));
        VERIFY_UNCHANGED(before, w, door);
    }
    {  // Save, to the name of a scene that could not be opened at start-up.
        WindowFixture w;
        const std::string target = MakeRefusingTarget(w, kind);
        w.WriteStartFile(target);
        w.Open();
        // Start-up passes over a scene it cannot open without a message, so any error seen after
        // Save comes from Save.
        QVERIFY(w.dialogs.errors.isEmpty());
        QVERIFY(IsEasySquare(*w.session));
        QCOMPARE(w.session->SceneFileName(), target);
        const Snapshot before = Take(w);
        Trigger(w, "Save1");
        QCOMPARE(w.dialogs.saveDialogsShown, 0);
        QCOMPARE(w.dialogs.errors, QStringList{Cannot("write", target, message)});
        VERIFY_UNCHANGED(before, w, "Save");
    }
    // The snapshots cover only the test folder and the folder of the start file, so these two
    // places are checked by name.
    QVERIFY(!fs::exists("/proc/kelvarin-bad-input.kvrn"));
    QVERIFY(!fs::exists("/sys/kelvarin-bad-input.kvrn"));
}

void BadInputTest::startFileHoldingJunk_data() {
    QTest::addColumn<QByteArray>("content");  // "%1" stands for the test folder
    QTest::addColumn<bool>("loadsTheScene");
    QTest::addColumn<QString>("saveMessage");  // what Save then says; empty when it writes
    std::mt19937 random(7);
    QByteArray junk;
    // Line feeds are left out so that the 3000 bytes form one line and thus one name. The
    // generator's sequence is fixed by the C++ standard, so the bytes are the same on every
    // machine.
    while (junk.size() < 3000) {
        const char byte = static_cast<char>(random() % 256);
        if (byte != '\n') {
            junk += byte;
        }
    }
    junk[100] = '\0';  // NUL bytes whatever the draw
    // The explicit length keeps the bytes after the NUL, where a plain C string would end. The
    // part before it names an existing scene, so a reader that cut the name there would load that
    // scene and fail the test.
    QTest::newRow("NUL byte") << QByteArray("%1/current.kvrn\0junk", 21) << false
                              << "Invalid filename";
    QTest::newRow("junk bytes") << junk << false << "Invalid filename";
    // Names are bytes: one that is not UTF-8 still names its file, and Save writes that file.
    QTest::newRow("invalid UTF-8") << QByteArray("%1/sc\xff\xfe\x80.kvrn\nrest") << true << "";
    QTest::newRow("very long line")
        << "%1/" + QByteArray(100000, 'a') << false << "Invalid filename";
    // A lone CR ends no line, so the name holds both names and the CRs.
    QTest::newRow("CR line ends") << QByteArray("%1/current.kvrn\r%1/other.kvrn\r") << false
                                  << "File not found";
}

void BadInputTest::startFileHoldingJunk() {
    QFETCH(QByteArray, content);
    QFETCH(bool, loadsTheScene);
    QFETCH(QString, saveMessage);
    for (const bool atStartUp : {true, false}) {
        const QString where = atStartUp ? "start-up" : "Taons";
        WindowFixture w;
        const std::string current = w.WriteScene("current.kvrn", SomeScene());
        const std::string oddName = w.WriteScene("sc\xff\xfe\x80.kvrn", SomeScene());
        // Gives current.kvrn a commentary, so that a name cut short at a NUL or a CR would betray
        // itself in the commentary box too.
        storage::SaveCommentText(current, {"the scene's own commentary"});
        QByteArray bytes = content;
        bytes.replace("%1", QByteArray::fromStdString(w.folder.path().string()));
        // The name is the first line without its line feed; what follows is ignored. It is kept as
        // bytes, since a detour through decoded text would change a name that is not UTF-8.
        const qsizetype lineEnd = bytes.indexOf('\n');
        const std::string name = (lineEnd < 0 ? bytes : bytes.left(lineEnd)).toStdString();
        if (!atStartUp) {
            // Opened before the start file exists, so the window starts with the figure and meets
            // the junk only through the Taons command.
            w.Open();  // the figure
        }
        // The bytes are written directly and not through WriteStartFile, so the folder has to be
        // made first.
        fs::create_directories(fs::path(w.StartFilePath()).parent_path());
        WriteBytes(w.StartFilePath(), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        const auto files = FolderContents(w.folder.path());
        if (atStartUp) {
            w.Open();
        } else {
            Trigger(w, "Daons1");
        }
        // At start-up the failure is passed over quietly; the same content is reported once the
        // user asks for the scene by Taons.
        if (atStartUp || loadsTheScene) {
            QVERIFY2(w.dialogs.errors.isEmpty(),
                     qPrintable(where + ": " + w.dialogs.errors.join("|")));
        } else {
            // Taons was asked for that scene: it says it cannot read it.
            QCOMPARE(w.dialogs.errors.size(), 1);
            QVERIFY(w.dialogs.errors.front().startsWith("Cannot read "));
            QVERIFY(w.dialogs.errors.front().endsWith("\nThe easy square is shown in its place."));
            w.dialogs.errors.clear();
        }
        QVERIFY(w.dialogs.informations.isEmpty());
        const Scene& s = w.State();
        // The whole odd name is kept, even where the scene could not be read, because Save must go
        // to that name and to no shortened one.
        QCOMPARE(w.session->SceneFileName(), name);
        QVERIFY(!w.session->ImageMode());
        QVERIFY(w.form->controls().Go->isEnabled());
        const QString fname = w.form->controls().FName->text();
        if (loadsTheScene) {
            Scene expected;
            storage::UnpackSceneRecord(storage::ReadSceneFile(oddName), expected);
            QVERIFY2(testing::SameTaonState(s, expected), qPrintable(where));
            QCOMPARE(fname, QString::fromStdString(name));
        } else {
            QVERIFY2(IsEasySquare(*w.session), qPrintable(where));
            // A box holds at most 32767 characters; the name behind it stays whole.
            const int shown = w.form->controls().FName->maxLength();
            QCOMPARE(fname, atStartUp ? QString("The easy square")
                                      : QString::fromStdString(name).left(shown));
        }
        // No commentary came from a file the name does not quite name: the scene shown has none.
        QCOMPARE(w.form->controls().Comment->toPlainText(), QString());
        QCOMPARE(FolderContents(w.folder.path()), files);

        // Save goes to the name as it is, and nothing else is written.
        Trigger(w, "Save1");
        QCOMPARE(w.dialogs.saveDialogsShown, 0);
        if (saveMessage.isEmpty()) {
            QVERIFY(w.dialogs.errors.isEmpty());
        } else {
            // The message names the file, a NUL byte shown and the middle of a very long name
            // left out, and ends with the reason.
            QCOMPARE(w.dialogs.errors.size(), 1);
            const QString error = w.dialogs.errors.front();
            QVERIFY2(error.startsWith("Cannot write ") && error.endsWith(": " + saveMessage),
                     qPrintable(error.left(200)));
            // The name alone can be 100000 bytes long, so this limit holds only if the message
            // really leaves part of it out.
            QVERIFY2(error.size() < 1100, qPrintable(where));
            // Only a short name appears in full, so only there can the exact message be given. The
            // NUL is shown as the two characters \0.
            if (name.size() < 1000 && name.find('\0') != std::string::npos) {
                QCOMPARE(error, "Cannot write " +
                                    QString::fromStdString(name).replace(QChar(0), "\\0") + ": " +
                                    saveMessage);
            }
        }
        // Holds also where Save succeeded: the scene was not changed after loading, so the file
        // written again has the same bytes.
        QCOMPARE(FolderContents(w.folder.path()), files);
        QCOMPARE(ReadBytes(w.StartFilePath()),
                 std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
}

void BadInputTest::startFileThatIsAFolder() {
    WindowFixture w;
    // A folder takes the place of the start file, so reading it fails at start-up and writing it
    // fails later. The file inside also keeps the folder from being removed or replaced by a
    // rename.
    fs::create_directories(w.StartFilePath());
    WriteBytes(w.StartFilePath() + "/inside", {'k'});
    w.Open();
    QCOMPARE(w.dialogs.errors,
             QStringList{Cannot("read", w.StartFilePath(), "File access denied")});
    // A usable window: the figure, the default time step, stopped.
    QVERIFY(ShowsTheFigure(*w.session));
    ui::MainFormControls& c = w.form->controls();
    QVERIFY(!c.Go->isEnabled());
    QCOMPARE(c.FName->text(), QString("File Name"));
    QCOMPARE(w.session->SceneFileName(), std::string("ThetraSpiral"));
    QCOMPARE(c.ParameterBoxes[0]->text(), QString("0.001"));
    QVERIFY(w.session->Stopped());

    // Taons cannot read it either: it says so and changes nothing.
    w.dialogs.errors.clear();
    // Taken after the start-up error was cleared and compared after Taons, which answers with an
    // information here and not with an error.
    const Snapshot before = Take(w);
    Trigger(w, "Daons1");
    QCOMPARE(w.dialogs.informations, QStringList{"The start File not found."});
    QVERIFY(w.dialogs.errors.isEmpty());
    VERIFY_UNCHANGED(before, w, "Taons");

    // The editor's OK writes its scene and makes it current; only its memory is lost, and the
    // user is told.
    const std::string copy = w.folder.File("copy.kvrn");
    w.dialogs.saveAnswers = {QString::fromStdString(copy)};
    UseEditor(w, [&](ui::EditDlg& d) {
        Paste(d.findChild<QLineEdit*>("EditB1"), "4");
        Click(d, "OKBtn");
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    });
    // The save itself succeeded, so the single message is about the start file and not about
    // copy.kvrn.
    QCOMPARE(w.dialogs.errors,
             QStringList{Cannot("write", w.StartFilePath(), "File access denied") +
                         "\nThe scenes you open and save will not be remembered for the next "
                         "start."});
    QCOMPARE(w.session->SceneFileName(), copy);
    // The session remembers the name for this run even though it could not be stored for the next
    // one.
    QCOMPARE(w.session->LastFileName(), copy);
    QCOMPARE(c.FName->text(), QString::fromStdString(copy));
    QVERIFY(!w.session->ImageMode());
    QCOMPARE(w.State().B1, 4.0L);
    // The file is read back from disk: that B1 is 4 in the window alone would not prove that the
    // scene was written.
    Scene written;
    storage::UnpackSceneRecord(storage::ReadSceneFile(copy), written);
    QCOMPARE(written.B1, 4.0L);
    QCOMPARE(ReadBytes(w.StartFilePath() + "/inside"), std::vector<unsigned char>{'k'});
}

QTEST_MAIN(BadInputTest)
#include "bad_input_test.moc"
