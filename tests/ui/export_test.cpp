// Exporting the view as an image, recording trajectories, and opening a scene named on the
// command line.

#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "decoded_video.h"
#include "storage/file_io.h"
#include "ui/engine/run_control.h"
#include "ui/storage/export_commands.h"
#include "ui/storage/file_commands.h"
#include "ui/view/view_canvas.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::ReadBytes;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::Trigger;
using kelvarin::testing::WindowFixture;

namespace {

// Taons of two groups in motion, far enough apart that the run is smooth.
Scene MovingScene() {
    Scene s = RunnableScene();
    // Tests repeat this step: recordingWritesTheStartAndEveryKthStep computes its frame times from
    // 0.005, and sceneFromTheCommandLineOpensAsOpenDoes expects the text "0.005" in EditDT. Change
    // them together.
    s.DT = 0.005L;
    // Slots 1 and 2 are in group 1 and slot 51 is in group 2. The trajectory test relies on these
    // three slots, in this order, for the rows of a frame.
    PlaceTaon(s, 1, 0.3L, 0, 0, 0.1L, 0.2L, 0.3L);
    PlaceTaon(s, 2, -0.3L, 0.1L, 0, -0.1L, 0, 0.05L);
    PlaceTaon(s, 51, 0, -0.4L, 0.2L, 0, 0.3L, -0.2L);
    return s;
}

// Taons of all three groups spread over the view, far enough apart that the run is smooth,
// moving slowly or (`speed` 1) across the view in a few hundred steps.
Scene ThreeGroupScene(Extended speed = 0.05L) {
    Scene s = RunnableScene();
    s.DT = 0.005L;
    // Three slots from each group, so a picture of the scene can show all three group colours.
    for (const int i : {1, 2, 3, 51, 52, 53, 81, 82, 83}) {
        // The angle puts each taon on an ellipse in the x-z plane with half axes 0.9 and 0.5. Slot
        // 1, for example, has a = 0.7, which gives x of about 0.69 and z of about 0.32.
        const Extended a = 0.7L * i;
        const Extended x = 0.9L * std::cos(static_cast<double>(a));
        const Extended z = 0.5L * std::sin(static_cast<double>(a));
        // The x and z velocities point back at the centre, in proportion to the distance from it.
        // With speed 1 and a step of 0.005, a taon that kept its starting velocity would reach the
        // centre after 1 / 0.005 = 200 steps.
        PlaceTaon(s, i, x, 0, z, -speed * x, 0.1L * speed, -speed * z);
    }
    return s;
}

// The largest difference, in any channel, between a taon pixel of the picture (any pixel not
// black) and the movie's frame, in which each picture pixel covers scale x scale pixels.
int WorstTaonPixel(const QImage& picture, const std::vector<std::uint8_t>& frame, int frameWidth,
                   int scale) {
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The mask drops the alpha byte, so opaque black counts as black too. Skipping black
            // keeps the background out of the result, so a picture that is black all over gives 0.
            // A small result therefore only means something for a picture that has colour in it.
            const QRgb colour = picture.pixel(x, y);
            if ((colour & 0xFFFFFF) == 0) {
                continue;
            }
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    // The frame is packed RGB, three bytes a pixel with no padding between rows,
                    // and must be at least scale times the picture in both directions. With scale
                    // 2 and frameWidth 8, picture pixel x = 3, y = 2 at dy = 1, dx = 0 is row 5,
                    // column 6, so at = (5 * 8 + 6) * 3 = 138.
                    const std::size_t at =
                        (static_cast<std::size_t>(y * scale + dy) * frameWidth + x * scale + dx) *
                        3;
                    for (const int c : {0, 1, 2}) {
                        const int want = c == 0   ? qRed(colour)
                                         : c == 1 ? qGreen(colour)
                                                  : qBlue(colour);
                        // The byte is promoted to int before the subtraction, so a frame value
                        // below the wanted one gives a negative difference for abs, not a wrapped
                        // one.
                        worst = std::max(worst, std::abs(frame[at + c] - want));
                    }
                }
            }
        }
    }
    return worst;
}

QString Path(const std::string& path) {
    return QString::fromStdString(path);
}

// findChild gives null when no action has this name, and the callers use the result at once, so
// the name must match the action's object name.
QAction* RecordAction(WindowFixture& w) {
    return w.form->findChild<QAction*>("RecordTrajectory");
}

// Runs the scene with Go until it has done `steps` more steps, then stops it.
void RunSteps(WindowFixture& w, int steps) {
    // The target is counted from the present step, so calls can follow one another: from step 2,
    // RunSteps(w, 4) ends at step 6 and a further RunSteps(w, 5) at step 11.
    const int target = w.session->StepCount() + steps;
    ui::RunControl& run = w.form->runControl();
    // Stop is asked for from within the step's own signal, so the run ends at the target and not
    // some steps later. Tests rely on this when they compare StepCount with an exact number.
    const auto stopAtTarget = QObject::connect(&run, &ui::RunControl::StepCompleted, [&] {
        if (w.session->StepCount() >= target) {
            run.Stop();
        }
    });
    w.Find<QPushButton>("Go")->click();
    // The macro keeps processing events while it waits, up to 10 seconds, so work that needs the
    // event loop can go on until the session reports that it has stopped.
    QTRY_VERIFY_WITH_TIMEOUT(w.session->Stopped(), 10000);
    // The lambda refers to `target` and `run`, which are locals here. Left connected, it would be
    // called by the next run after they are gone.
    QObject::disconnect(stopAtTarget);
}

// One frame of an extended XYZ file as read back.
struct Frame {
    std::string properties;
    long long step = 0;
    Extended time = 0;
    std::vector<std::string> species;
    // Nine numbers a taon in the order of the Properties field: position, velocity, then momenta,
    // three each.
    std::vector<std::array<Extended, 9>> values;
    // The group column as text. The slot column that follows it in each row is not read.
    std::vector<std::string> groups;
};

// Each frame is a line with the taon count, a comment line of key=value fields, and then one row a
// taon. A file that cannot be opened gives no frames. A frame cut short after its count line still
// adds an entry, with empty names and zeros for what is missing, so comparing the number of frames
// also detects a partly written one at the end.
std::vector<Frame> ReadXyz(const std::string& path) {
    std::ifstream in(path);
    std::vector<Frame> frames;
    std::string countLine;
    while (std::getline(in, countLine)) {
        Frame frame;
        const int count = std::stoi(countLine);
        std::string comment;
        std::getline(in, comment);
        std::istringstream fields(comment);
        std::string field;
        while (fields >> field) {
            // rfind with position 0 can only match at the start of the field, so this is a prefix
            // test. Fields with other keys are passed over.
            if (field.rfind("Properties=", 0) == 0) {
                frame.properties = field;
            } else if (field.rfind("Step=", 0) == 0) {
                frame.step = std::stoll(field.substr(5));
            } else if (field.rfind("Time=", 0) == 0) {
                // "Time=" is five characters long, as is "Step=" above. strtold keeps the digits
                // that a double would lose, and the caller compares times to within 1e-15.
                frame.time = std::strtold(field.c_str() + 5, nullptr);
            }
        }
        for (int k = 0; k < count; ++k) {
            std::string line;
            std::getline(in, line);
            std::istringstream row(line);
            std::string species;
            row >> species;
            std::array<Extended, 9> values{};
            for (Extended& value : values) {
                std::string number;
                row >> number;
                // Parsed as long double because the trajectory test compares these values bit for
                // bit with the scene's.
                value = std::strtold(number.c_str(), nullptr);
            }
            std::string group;
            row >> group;
            frame.species.push_back(species);
            frame.values.push_back(values);
            frame.groups.push_back(group);
        }
        frames.push_back(frame);
    }
    return frames;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Every test builds its own WindowFixture, so
// no state passes from one to the next. Answers to dialogs are queued in w.dialogs before the
// action that asks for them is triggered, and the messages the window reports are collected in
// w.dialogs.errors.
class ExportTest : public QObject {
    Q_OBJECT

  private slots:
    void exportedImageHasTheViewsPixels();
    void imageExportThatFailsSaysWhyAndKeepsTheOldFile();
    void recordingWritesTheStartAndEveryKthStep();
    void cancelledRecordingWritesNothing();
    void writeErrorStopsTheRecording();
    void videoHoldsTheStartAndEveryKthStepAsShown();
    void moviesKeepTheGroupColoursAndLosslessOnesEveryPixel();
    void aMovieThatFailsDuringARunSaysItStoppedAndWhy();
    void theTitleNamesTheRecordingsWhileTheyRun();
    void closingTheWindowCompletesTheMovie();
    void sceneFromTheCommandLineOpensAsOpenDoes();
    void badSceneFromTheCommandLineLeavesTheWindowUsable();
};

void ExportTest::exportedImageHasTheViewsPixels() {
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("moving.kvrn", MovingScene()));
    w.Open();
    w.form->session().SetShowNumbers(true);  // text as well as points
    w.form->DrawScene();
    // Taken after DrawScene, so that the numbers just switched on are in the picture that the file
    // is compared with.
    const QImage shown = w.form->controls().View->Image();
    QVERIFY(!shown.isNull());

    w.dialogs.imageAnswers.push_back(std::nullopt);  // cancelled: nothing written
    Trigger(w, "ExportImage");
    const std::string path = w.folder.File("view.png");
    w.dialogs.imageAnswers.push_back(QString::fromStdString(path));
    Trigger(w, "ExportImage");
    QVERIFY(w.dialogs.errors.isEmpty());

    QImage saved;
    QVERIFY(saved.load(QString::fromStdString(path), "PNG"));
    QCOMPARE(saved.size(), w.form->controls().View->size());
    // QImage's comparison also fails when the formats differ, and the loaded PNG need not have the
    // view's format. Converting both to RGB32 leaves only the colours to compare.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
             shown.convertToFormat(QImage::Format_RGB32));
    // Every group's colour made it into the file.
    for (const QRgb colour : {qRgb(0, 255, 0), qRgb(255, 255, 0)}) {
        bool found = false;
        for (int y = 0; y < saved.height() && !found; ++y) {
            for (int x = 0; x < saved.width() && !found; ++x) {
                found = (saved.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
            }
        }
        QVERIFY2(found, qPrintable(QString::number(colour, 16)));
    }
    QCOMPARE(std::distance(std::filesystem::directory_iterator(w.folder.path()),
                           std::filesystem::directory_iterator{}),
             3);  // config, the scene and the image: no temporary left behind
}

void ExportTest::imageExportThatFailsSaysWhyAndKeepsTheOldFile() {
    WindowFixture w;
    w.Open();
    const std::string existing = w.folder.File("old.png");
    // The content need not be a picture: the test only checks that these bytes are still there
    // after the failed export.
    const std::vector<unsigned char> old(5000, 0x5A);
    testing::WriteBytes(existing, old);

    w.dialogs.imageAnswers.push_back(QString::fromStdString(w.folder.File("no/such/folder.png")));
    Trigger(w, "ExportImage");
    {
        testing::FileSizeLimit limit(100);  // the PNG of the view is far larger
        w.dialogs.imageAnswers.push_back(QString::fromStdString(existing));
        Trigger(w, "ExportImage");
    }
    // The messages stand in the order of the attempts: first the folder that does not exist, then
    // the write that ran into the size limit, which the system reports as EFBIG.
    QCOMPARE(w.dialogs.errors,
             (QStringList{
                 "Cannot write " + Path(w.folder.File("no/such/folder.png")) + ": File not found",
                 "Cannot write " + Path(existing) + ": " +
                     QString::fromStdString(storage::FileErrorMessage(EFBIG))}));
    QCOMPARE(ReadBytes(existing), old);
}

void ExportTest::recordingWritesTheStartAndEveryKthStep() {
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("moving.kvrn", MovingScene()));
    w.Open();
    RunSteps(w, 2);  // the recording starts at step 2, not at 0

    // The state at every step the run completes, to compare the frames with.
    std::map<int, Scene> states{{w.session->StepCount(), w.State()}};
    // Connected after the first two steps, so the map would lack step 2, the recording's first
    // frame, if it had not been put in by hand above.
    QObject::connect(&w.form->runControl(), &ui::RunControl::StepCompleted,
                     [&] { states[w.session->StepCount()] = w.State(); });

    const std::string path = w.folder.File("run.xyz");
    w.dialogs.trajectoryAnswers.push_back(QString::fromStdString(path));
    w.dialogs.integerAnswers.push_back(3);
    Trigger(w, "RecordTrajectory");
    QVERIFY(RecordAction(w)->isChecked());
    QVERIFY(w.form->exportCommands().Recording());

    RunSteps(w, 4);
    // This is done at step 6, so steps 1 to 6 advance the time by 0.005 each and steps 7 to 11 by
    // 0.002.
    w.ArrangeState().DT = 0.002L;  // the frames' time follows a new time step
    RunSteps(w, 5);
    Trigger(w, "RecordTrajectory");  // stops and closes the file
    QVERIFY(!RecordAction(w)->isChecked());
    QVERIFY(!w.form->exportCommands().Recording());
    const auto sizeWhenStopped = std::filesystem::file_size(path);
    // These steps lead from 11 to 14. Step 14 would be the next one due with K = 3, so a recording
    // that was still active would make the file grow.
    RunSteps(w, 3);
    QCOMPARE(std::filesystem::file_size(path), sizeWhenStopped);
    QVERIFY(w.dialogs.errors.isEmpty());

    // Steps 2 (the start), 5, 8 and 11 of the steps 3 to 11 recorded every third.
    const std::vector<Frame> frames = ReadXyz(path);
    QCOMPARE(frames.size(), std::size_t{4});
    const Extended dt1 = 0.005L, dt2 = 0.002L;
    // The times are 0.010, 0.025, 0.034 and 0.040. Step 8, for example, is six steps of 0.005 and
    // two of 0.002: 0.030 + 0.004 = 0.034.
    const Extended times[] = {2 * dt1, 2 * dt1 + 3 * dt1, 2 * dt1 + 4 * dt1 + 2 * dt2,
                              2 * dt1 + 4 * dt1 + 5 * dt2};
    const int taons[] = {1, 2, 51};
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const Frame& frame = frames[f];
        const int step = 2 + 3 * static_cast<int>(f);
        QCOMPARE(frame.step, step);
        QCOMPARE(
            frame.properties,
            std::string("Properties=species:S:1:pos:R:3:vel:R:3:momenta:R:3:group:I:1:slot:I:1"));
        // The run adds up its time step by step while the expected value is a product, so the last
        // bits may differ and a small tolerance is allowed.
        QVERIFY2(std::abs(frame.time - times[f]) < 1e-15L, qPrintable(QString::number(f)));
        QCOMPARE(frame.species, (std::vector<std::string>{"X", "X", "X"}));
        QCOMPARE(frame.groups, (std::vector<std::string>{"1", "1", "2"}));
        // Checked first because operator[] on the map would add an empty Scene for a step that was
        // not stored.
        QVERIFY(states.count(step));
        const Scene& s = states[step];
        for (std::size_t k = 0; k < 3; ++k) {
            const int i = taons[k];
            // Velocity components go in the order V, U, W. The same three are expected again in
            // the momenta columns.
            const Extended expected[] = {s.X[i], s.Y[i], s.Z[i], s.V[i], s.U[i],
                                         s.W[i], s.V[i], s.U[i], s.W[i]};
            for (int c = 0; c < 9; ++c) {
                // Equal bits mean that the file's text has enough digits to give back each number
                // exactly.
                QVERIFY2(SameBits(frame.values[k][c], expected[c]),
                         qPrintable(QString("frame %1 slot %2 value %3").arg(f).arg(i).arg(c)));
            }
        }
    }
}

void ExportTest::cancelledRecordingWritesNothing() {
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("moving.kvrn", MovingScene()));
    w.Open();
    const std::string path = w.folder.File("run.xyz");
    w.dialogs.trajectoryAnswers.push_back(std::nullopt);  // no file chosen
    Trigger(w, "RecordTrajectory");
    w.dialogs.trajectoryAnswers.push_back(QString::fromStdString(path));
    // Here the file has been chosen but K has not, so the check below that the file does not exist
    // also shows that it is not created before both answers are there.
    w.dialogs.integerAnswers.push_back(std::nullopt);  // no K given
    Trigger(w, "RecordTrajectory");
    QVERIFY(!RecordAction(w)->isChecked());
    QVERIFY(!w.form->exportCommands().Recording());
    QVERIFY(!std::filesystem::exists(path));

    // A file that cannot be created is reported, and nothing records.
    w.dialogs.trajectoryAnswers.push_back(QString::fromStdString(w.folder.File("no/run.xyz")));
    w.dialogs.integerAnswers.push_back(1);
    Trigger(w, "RecordTrajectory");
    QCOMPARE(w.dialogs.errors,
             QStringList{"Cannot write " + Path(w.folder.File("no/run.xyz")) + ": File not found"});
    QVERIFY(!RecordAction(w)->isChecked());
    QVERIFY(!w.form->exportCommands().Recording());
}

void ExportTest::writeErrorStopsTheRecording() {
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("moving.kvrn", MovingScene()));
    w.Open();
    const std::string path = w.folder.File("run.xyz");
    w.dialogs.trajectoryAnswers.push_back(QString::fromStdString(path));
    w.dialogs.integerAnswers.push_back(1);
    Trigger(w, "RecordTrajectory");
    // The start has been written by now and can be seen on disk, so the file's size is the size of
    // one frame.
    const auto oneFrame = std::filesystem::file_size(path);
    {
        // Room for one more frame, not for two.
        testing::FileSizeLimit limit(oneFrame * 2 + oneFrame / 2);
        // With K = 1 the frame of step 1 still fits. For frames of 900 bytes the limit is 2250:
        // two frames take 1800, a third would need 2700. So step 2 fails to be written and step 3
        // runs with nothing recording.
        RunSteps(w, 3);
        // Waits with events being processed, so a message that is shown only after the run has
        // stopped is counted as well.
        QTRY_COMPARE(w.dialogs.errors.size(), 1);
    }
    QCOMPARE(w.dialogs.errors[0], "The trajectory recording stopped: Cannot write " + Path(path) +
                                      ": " +
                                      QString::fromStdString(storage::FileErrorMessage(EFBIG)));
    QCOMPARE(w.form->windowTitle(), QString("Kelvarin"));
    QVERIFY(!RecordAction(w)->isChecked());
    QVERIFY(!w.form->exportCommands().Recording());
    QCOMPARE(w.session->StepCount(), 3);  // the run itself went on
    // The frames before the failure stay whole.
    const std::vector<Frame> frames = ReadXyz(path);
    // The start and step 1. Any part of step 2's frame left behind with its count line would be
    // read as a third frame.
    QCOMPARE(frames.size(), std::size_t{2});
    QCOMPARE(frames[1].step, 1LL);
}

void ExportTest::videoHoldsTheStartAndEveryKthStepAsShown() {
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("moving.kvrn", MovingScene()));
    w.Open();
    const std::string path = w.folder.File("run.webm");
    w.dialogs.videoAnswers.push_back(QString::fromStdString(path));
    w.dialogs.integerAnswers.push_back(3);
    Trigger(w, "RecordVideo");
    QAction* item = w.form->findChild<QAction*>("RecordVideo");
    QVERIFY(item->isChecked() && w.form->exportCommands().RecordingVideo());
    // A deep copy, taken before the run, since the view's image changes as the taons move.
    const QImage start = w.form->findChild<ui::ViewCanvas*>()->Image().copy();
    // Seven steps with K = 3 end one step past the last one due. Completing the file at step 7
    // must not add a frame for it.
    RunSteps(w, 7);
    Trigger(w, "RecordVideo");  // completes the file
    QVERIFY(!item->isChecked() && !w.form->exportCommands().RecordingVideo());
    // Step 9, which would have been due, falls within these steps, so a movie that was still
    // recording would hold more than the three frames expected below.
    RunSteps(w, 3);
    QVERIFY(w.dialogs.errors.isEmpty());

    // The start and steps 3 and 6, at twice the view's size: each pixel of the view is a 2 x 2
    // square of the movie's 4:2:0 colour.
    const video::Decoded movie = video::Decode(path);
    QCOMPARE(movie.frames.size(), std::size_t{3});
    QCOMPARE(movie.width, 2 * start.width());
    QCOMPARE(movie.height, 2 * start.height());
    QCOMPARE(movie.framesPerSecond, 30.0);
    // The first frame is the view as it was shown: the taons' coloured blocks where the view
    // had them, in their colours.
    QVERIFY(WorstTaonPixel(start, movie.frames.front(), movie.width, 2) <= 8);
    // One dialog was shown, and it offered the lossless choice switched off.
    QCOMPARE(w.dialogs.videoLosslessOffered, std::vector<bool>{false});
}

void ExportTest::moviesKeepTheGroupColoursAndLosslessOnesEveryPixel() {
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("groups.kvrn", ThreeGroupScene()));
    w.Open();
    w.form->session().SetShowNumbers(true);  // the numbers' text is in the groups' colours too
    w.form->DrawScene();
    QImage shown = w.form->controls().View->Image().convertToFormat(QImage::Format_RGB32);
    // RGB32 pixels read back with full alpha, as qRgb makes them, so they can be compared without
    // a mask. Finding all three colours first matters because WorstTaonPixel skips black and would
    // pass a picture with no taons in it.
    for (const QRgb colour : {qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(255, 0, 0)}) {
        bool found = false;
        for (int y = 0; y < shown.height() && !found; ++y) {
            for (int x = 0; x < shown.width() && !found; ++x) {
                found = shown.pixel(x, y) == colour;
            }
        }
        QVERIFY2(found, qPrintable(QString::number(colour, 16)));
    }
    // Each kind the dialog offers; the next dialog offers the kind chosen last.
    const struct {
        const char* name;
        bool lossless;
    } kinds[] = {
        {"usual.mp4", false}, {"usual.webm", false}, {"exact.mp4", true}, {"exact.webm", true}};
    for (const auto& kind : kinds) {
        const std::string path = w.folder.File(kind.name);
        w.dialogs.videoAnswers.push_back(Path(path));
        w.dialogs.videoLosslessAnswers.push_back(kind.lossless);
        w.dialogs.integerAnswers.push_back(1);
        Trigger(w, "RecordVideo");
        QVERIFY(w.form->exportCommands().RecordingVideo());
        // Stopped without a step in between, so each movie holds just the start, which is the
        // picture in `shown`.
        Trigger(w, "RecordVideo");
        QVERIFY(w.dialogs.errors.isEmpty());
        const video::Decoded movie = video::Decode(path);
        QCOMPARE(movie.frames.size(), std::size_t{1});
        if (kind.lossless) {
            // The view's pixels exactly, at its size.
            QCOMPARE(movie.width, shown.width());
            QCOMPARE(movie.height, shown.height());
            const QImage rgb = shown.convertToFormat(QImage::Format_RGB888);
            std::vector<std::uint8_t> expected;
            // QImage pads each line to a multiple of four bytes, while the decoded frame has no
            // padding. Only width * 3 bytes of each line are copied: a width of 5 would give 15
            // bytes out of a line of 16.
            for (int y = 0; y < rgb.height(); ++y) {
                expected.insert(expected.end(), rgb.constScanLine(y),
                                rgb.constScanLine(y) + rgb.width() * 3);
            }
            QVERIFY2(movie.frames.front() == expected, kind.name);
        } else {
            QCOMPARE(movie.width, 2 * shown.width());
            const int worst = WorstTaonPixel(shown, movie.frames.front(), movie.width, 2);
            // Lossy compression may shift a colour a little, so up to 8 of 255 in a channel is
            // accepted.
            QVERIFY2(worst <= 8, qPrintable(QString("%1: %2").arg(kind.name).arg(worst)));
        }
    }
    // Each entry is the choice made in the dialog before it, with false for the first: the choices
    // false, false, true, true are offered as false, false, false, true.
    QCOMPARE(w.dialogs.videoLosslessOffered, (std::vector<bool>{false, false, false, true}));
    // ... and the format chosen last.
    QCOMPARE(w.dialogs.fileDialogs.size(), std::size_t{4});
    // The third dialog follows usual.webm and the fourth exact.mp4, hence these endings. The rest
    // of the name comes from the scene, groups.kvrn, and not from the last movie.
    QCOMPARE(w.dialogs.fileDialogs[2].start.name, QString("groups.webm"));
    QCOMPARE(w.dialogs.fileDialogs[3].start.name, QString("groups.mp4"));
}

void ExportTest::aMovieThatFailsDuringARunSaysItStoppedAndWhy() {
    WindowFixture w;
    // At speed 1 the picture keeps changing from frame to frame, which gives the movie new data to
    // write until the limit is met.
    w.WriteStartFile(w.WriteScene("groups.kvrn", ThreeGroupScene(1)));
    w.Open();
    w.form->session().SetShowNumbers(true);  // larger frames: the limit is met sooner
    const std::string path = w.folder.File("full.mp4");
    w.dialogs.videoAnswers.push_back(Path(path));
    w.dialogs.videoLosslessAnswers.push_back(true);
    w.dialogs.integerAnswers.push_back(1);
    Trigger(w, "RecordVideo");
    QVERIFY(w.form->exportCommands().RecordingVideo());
    int steps = 0;
    {
        // As on a full disk: the file may not grow beyond what it holds now.
        const testing::FileSizeLimit limit(std::filesystem::file_size(path) + 100);
        // How many steps pass before the write fails is not fixed, so the run goes on in pieces of
        // 20 until the recording ends. The bound of 400 keeps the test from looping for ever if it
        // does not.
        while (w.form->exportCommands().RecordingVideo() && steps < 400) {
            RunSteps(w, 20);
            steps += 20;
        }
        QTRY_COMPARE(w.dialogs.errors.size(), 1);
    }
    QCOMPARE(w.dialogs.errors[0],
             "The movie recording stopped and its unfinished file was removed: Cannot write " +
                 Path(path) + ": " + QString::fromStdString(storage::FileErrorMessage(EFBIG)));
    QVERIFY(!w.form->findChild<QAction*>("RecordVideo")->isChecked());
    QVERIFY(!w.form->exportCommands().RecordingVideo());
    QCOMPARE(w.form->windowTitle(), QString("Kelvarin"));
    QCOMPARE(w.session->StepCount(), steps);  // the run itself went on
    // Unlike a trajectory, whose whole frames stay readable after a failure, an unfinished movie
    // is removed.
    QVERIFY(!std::filesystem::exists(path));
}

void ExportTest::theTitleNamesTheRecordingsWhileTheyRun() {
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("moving.kvrn", MovingScene()));
    w.Open();
    // The window's title before any recording. The titles below are this text with a prefix, and
    // it must come back unchanged once both recordings have ended.
    const QString own = w.form->windowTitle();
    QCOMPARE(own, QString("Kelvarin"));
    w.dialogs.videoAnswers.push_back(Path(w.folder.File("run.mp4")));
    w.dialogs.integerAnswers.push_back(2);
    Trigger(w, "RecordVideo");
    QCOMPARE(w.form->windowTitle(), QString::fromUtf8("Recording run.mp4 \u2014 ") + own);
    w.dialogs.trajectoryAnswers.push_back(Path(w.folder.File("path.xyz")));
    w.dialogs.integerAnswers.push_back(1);
    Trigger(w, "RecordTrajectory");
    QCOMPARE(w.form->windowTitle(), QString::fromUtf8("Recording run.mp4, path.xyz \u2014 ") + own);
    // With K = 2 and K = 1 both recordings write frames during these steps, and the title must
    // stay the same.
    RunSteps(w, 3);
    QCOMPARE(w.form->windowTitle(), QString::fromUtf8("Recording run.mp4, path.xyz \u2014 ") + own);
    Trigger(w, "RecordVideo");  // the movie is complete; the trajectory goes on
    QCOMPARE(w.form->windowTitle(), QString::fromUtf8("Recording path.xyz \u2014 ") + own);
    // A cancelled start changes nothing.
    w.dialogs.videoAnswers.push_back(std::nullopt);
    Trigger(w, "RecordVideo");
    QCOMPARE(w.form->windowTitle(), QString::fromUtf8("Recording path.xyz \u2014 ") + own);
    Trigger(w, "RecordTrajectory");
    QCOMPARE(w.form->windowTitle(), own);
    // A recording that cannot start leaves the title as it was.
    w.dialogs.videoAnswers.push_back(Path(w.folder.File("no/run.mp4")));
    w.dialogs.integerAnswers.push_back(1);
    Trigger(w, "RecordVideo");
    QCOMPARE(w.dialogs.errors,
             QStringList{"Cannot write " + Path(w.folder.File("no/run.mp4")) + ": File not found"});
    QCOMPARE(w.form->windowTitle(), own);
    QVERIFY(w.dialogs.errors.size() == 1);
}

void ExportTest::closingTheWindowCompletesTheMovie() {
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("moving.kvrn", MovingScene()));
    w.Open();
    const std::string path = w.folder.File("run.mp4");
    w.dialogs.videoAnswers.push_back(QString::fromStdString(path));
    w.dialogs.integerAnswers.push_back(1);
    Trigger(w, "RecordVideo");
    RunSteps(w, 4);
    // The recording is still active here, and the movie is decoded straight afterwards, so the
    // file must be complete by the time close returns.
    w.form->close();
    // The start and four steps with K = 1 make five frames.
    QCOMPARE(video::Decode(path).frames.size(), std::size_t{5});
    QCOMPARE(w.form->windowTitle(), QString("Kelvarin"));

    // A movie of a kind the program does not make is refused, with nothing recorded.
    WindowFixture other;
    other.WriteStartFile(other.WriteScene("moving.kvrn", MovingScene()));
    other.Open();
    // The folder exists, so the refusal can only be about the name's ending.
    other.dialogs.videoAnswers.push_back(QString::fromStdString(other.folder.File("run.avi")));
    other.dialogs.integerAnswers.push_back(1);
    Trigger(other, "RecordVideo");
    QVERIFY(!other.form->findChild<QAction*>("RecordVideo")->isChecked());
    QCOMPARE(other.dialogs.errors.size(), qsizetype{1});
    QCOMPARE(other.dialogs.errors[0], "Cannot write " + Path(other.folder.File("run.avi")) +
                                          ": unknown video type '.avi': use .mp4 (H.264) or "
                                          ".webm (VP9)");
}

void ExportTest::sceneFromTheCommandLineOpensAsOpenDoes() {
    WindowFixture w;
    const std::string scene = w.WriteScene("orbit.kvrn", MovingScene());
    // The scene's comment is read from this file beside it, whose name has two dots. The text is
    // expected in the Comment box below.
    testing::WriteBytes(w.folder.File("orbit..txt"),
                        std::vector<unsigned char>{'S', 'p', 'i', 'n', 's'});
    w.Open();  // the figure
    w.form->Run([&] { w.form->fileCommands().OpenSceneFile(scene); });
    QVERIFY(w.dialogs.errors.isEmpty());
    QVERIFY(!w.session->ImageMode());
    QVERIFY(w.Find<QPushButton>("Go")->isEnabled());
    QVERIFY(testing::SameTaonState(w.State(), MovingScene()));
    QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString::fromStdString(scene));
    QCOMPARE(w.Find<QLineEdit>("EditDT")->text(), QString("0.005"));
    QCOMPARE(w.form->controls().Comment->toPlainText(), QString("Spins"));
    // Opening the scene also stores its path in the start file, which must hold the path and
    // nothing else, not even a line break.
    const auto startFile = ReadBytes(w.StartFilePath());
    QCOMPARE(std::string(startFile.begin(), startFile.end()), scene);
}

void ExportTest::badSceneFromTheCommandLineLeavesTheWindowUsable() {
    WindowFixture w;
    const std::string current = w.WriteScene("current.kvrn", MovingScene());
    w.WriteStartFile(current);
    // The file exists but ends before a whole scene has been read, which tests a failure partway
    // through reading, whereas missing.kvrn fails at once.
    testing::WriteBytes(w.folder.File("short.kvrn"), std::vector<unsigned char>(6295, 1));
    w.Open();
    // Kept to show that neither failed attempt changes a taon, even when part of a file had
    // already been read.
    const Scene before = w.State();
    for (const char* name : {"missing.kvrn", "short.kvrn"}) {
        w.form->Run([&] { w.form->fileCommands().OpenSceneFile(w.folder.File(name)); });
    }
    QCOMPARE(w.dialogs.errors,
             (QStringList{QString::fromStdString("Cannot read " + w.folder.File("missing.kvrn") +
                                                 ": File not found"),
                          QString::fromStdString("Cannot read " + w.folder.File("short.kvrn") +
                                                 ": Read beyond end of file")}));
    QVERIFY(testing::SameTaonState(w.State(), before));
    QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString::fromStdString(current));
    // The start file still names the scene that was open, so a failed attempt does not replace the
    // stored path.
    const auto startFile = ReadBytes(w.StartFilePath());
    QCOMPARE(std::string(startFile.begin(), startFile.end()), current);
    // The scene shown before still runs.
    RunSteps(w, 2);
    // Exactly 2 shows that the count was still 0 after the failed attempts.
    QCOMPARE(w.session->StepCount(), 2);
}

// Provides main with a QApplication, which the widgets need. Since the class with Q_OBJECT is
// defined in a source file, the moc output has to be included after it.
QTEST_MAIN(ExportTest)
#include "export_test.moc"
