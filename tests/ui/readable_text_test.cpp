// What the windows show is readable at their own sizes: the faces at their pixel heights, every
// caption within its control, and numbers in the taon tables keeping their leading digits.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>

#include "text/number_text.h"
#include "ui/editor/edit_dlg.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::UseEditor;
using kelvarin::testing::WindowFixture;

namespace {

// A number longer than any cell: fifteen significant digits, none of them a zero.
const Extended LongNumber = -0.0187654321987654L;

// The pixels of a cell's left part, `width` pixels wide.
QImage CellStart(QTableView* table, int row, int width) {
    // visualRect() and the grabbed image both use the viewport's coordinates, so the rectangle can
    // be cut out directly. The row has to be scrolled into view first, or there are no pixels of
    // it to copy.
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    return table->viewport()->grab().toImage().copy(cell.left(), cell.top(), width, cell.height());
}

// The room a control gives its text, and the text, or nothing for controls without a caption.
struct Caption {
    QString text;
    int room = 0;
};

// The branches go from the special to the general. QCheckBox is a QAbstractButton too, so it must
// be asked for first, or its indicator would be counted as room for text.
std::optional<Caption> CaptionOf(QWidget* widget) {
    QStyle* style = widget->style();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // The text of a rich text label contains markup, whose width says nothing about what is
        // drawn.
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText) {
            return std::nullopt;
        }
        // The margin is kept free on both sides: 60 pixels of contents with a margin of 2 leave
        // 56.
        return Caption{label->text(), label->contentsRect().width() - 2 * label->margin()};
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        // The style works out what remains beside the indicator.
        const QRect room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        return Caption{box->text(), room.width()};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().isEmpty()) {
            return std::nullopt;
        }
        int room = button->contentsRect().width() -
                   2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        // An icon takes its own width and 4 pixels more, so one 16 pixels wide costs the text 20.
        if (!button->icon().isNull()) {
            room -= button->iconSize().width() + 4;
        }
        // An & marks the shortcut letter and is not drawn as a character, so it must not be
        // measured.
        return Caption{QString(button->text()).remove('&'), room};
    }
    if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(box);
        // A box without a frame passes a line width of 0, so the style takes nothing off for one.
        option.lineWidth = box->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, box);
        const QMargins margins = box->textMargins();
        // QLineEdit keeps two pixels free on either side of the text.
        return Caption{box->text(), contents.width() - margins.left() - margins.right() - 2 * 2};
    }
    return std::nullopt;
}

// The pixels a label's text inks, in its parent.
QRect TextPlace(QLabel* label) {
    // First the whole line of text is aligned in the label as the label would place it, then it is
    // narrowed to the ink. tightBoundingRect() counts from the baseline, with a negative top, so
    // the ascent brings it back into the line. With the line at 3, an ascent of 10 and an ink top
    // of -8, the ink starts at 5 in the label; a label at 40 puts it at 45 in the parent.
    const QFontMetrics metrics(label->font());
    const QSize size(metrics.horizontalAdvance(label->text()), metrics.height());
    const QRect line = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size,
                                           label->contentsRect());
    return metrics.tightBoundingRect(label->text())
        .translated(line.left(), line.top() + metrics.ascent())
        .translated(label->pos());
}

// The pixels a control covers in its parent: a label only its text.
QRect Covered(QWidget* widget) {
    // A label may be much larger than its text, and its empty part may lie under a neighbour
    // without harm. A label without text, such as one with a picture, counts with its whole area.
    auto* label = qobject_cast<QLabel*>(widget);
    return label != nullptr && !label->text().isEmpty() ? TextPlace(label) : widget->geometry();
}

// A control whose specified size cannot hold its specified text. It shows the text's start, cut
// at its edge, as the original windows did.
struct TooSmall {
    // `control` is the object name, or the caption itself where the control has no object name, as
    // with "X =".
    const char* control;
    const char* text;
    const char* reason;
};

// An entry excuses one pair of control and text only. If EditB1 showed something other than 2.718,
// it would be measured like any other box. captionsFitTheirControls() also demands that each entry
// is met, so an entry that no longer applies has to be removed.
const TooSmall TooSmallControls[] = {
    {"DtLabel",
     "dt=", "in Times New Roman 13 px bold it is wider than the 16 pixels before EditDT"},
    {"X =", "X =", "in an 11-pixel sans serif it is wider than the 16 pixels before EditX"},
    {"Y =", "Y =", "in an 11-pixel sans serif it is wider than the 16 pixels before EditY"},
    {"V =", "V =", "in an 11-pixel sans serif it is wider than the 16 pixels before EditV"},
    {"U =", "U =", "in an 11-pixel sans serif it is wider than the 16 pixels before EditU"},
    {"W =", "W =", "in an 11-pixel sans serif it is wider than the 16 pixels before EditW"},
    {"Null00", "Yes Null", "Arial 16 px bold in a 17-pixel button"},
    {"EditB1", "2.718", "a 25-pixel box shows only the first characters of 2.718"},
    {"EditB2", "2.718", "a 25-pixel box shows only the first characters of 2.718"},
    {"EditB3", "2.718", "a 25-pixel box shows only the first characters of 2.718"},
};

// Every visible caption of `window` that does not fit, except the known ones; `used` collects the
// known ones met.
QStringList CaptionsThatDoNotFit(QWidget* window, QSet<QString>& used) {
    QStringList problems;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Dialogs and other windows owned by `window` are among its children too. They are skipped
        // here and need a call of their own.
        if (!widget->isVisibleTo(window) || widget->window() != window) {
            continue;
        }
        const std::optional<Caption> caption = CaptionOf(widget);
        if (!caption) {
            continue;
        }
        const QString name = widget->objectName().isEmpty() ? caption->text : widget->objectName();
        bool known = false;
        for (const TooSmall& tooSmall : TooSmallControls) {
            if (name == tooSmall.control && caption->text == tooSmall.text) {
                known = true;
                // The key, such as "Null00/Yes Null", must keep the form in which
                // captionsFitTheirControls() looks it up. It is recorded whether or not the text
                // would fit.
                used.insert(name + "/" + caption->text);
            }
        }
        auto* label = qobject_cast<QLabel*>(widget);
        // Wrapped text is as wide as its label by design, so its height at that width decides. The
        // width and neighbour checks below do not apply to it.
        if (label != nullptr && label->wordWrap()) {
            const int height = label->heightForWidth(label->width());
            if (height > label->height() && !known) {
                problems << QString("%1: %2 pixels high in %3")
                                .arg(name)
                                .arg(height)
                                .arg(label->height());
            }
            continue;
        }
        const int needed = QFontMetrics(widget->font()).horizontalAdvance(caption->text);
        if (needed > caption->room && !known) {
            problems << QString("%1 \"%2\": %3 pixels in %4")
                            .arg(name, caption->text)
                            .arg(needed)
                            .arg(caption->room);
        }
        // Only labels are checked against their neighbours. A known label is left out, since text
        // wider than its control may well reach the next one.
        if (label == nullptr || known) {
            continue;
        }
        const QRect text = TextPlace(label);
        // Siblings share the parent's coordinates, so the rectangles can be compared as they are.
        // Children that are not widgets, such as layouts, drop out through the failed cast.
        for (QObject* child : label->parentWidget()->children()) {
            auto* sibling = qobject_cast<QWidget*>(child);
            if (sibling != nullptr && sibling != label && sibling->isVisibleTo(window) &&
                !sibling->isWindow() && Covered(sibling).intersects(text)) {
                const QString other = sibling->objectName().isEmpty()
                                          ? sibling->metaObject()->className()
                                          : sibling->objectName();
                problems << QString("%1 \"%2\" runs into %3").arg(name, caption->text, other);
            }
        }
    }
    return problems;
}

}  // namespace

// Three independent tests, each with its own window: fonts, captions, and numbers cut off in the
// tables, the last run once for the listing and once for the editor's grid.
class ReadableTextTest : public QObject {
    Q_OBJECT

  private slots:
    void facesAtTheirPixelHeights();
    void captionsFitTheirControls();
    void tablesClipNumbersAtTheCellEdge_data();
    void tablesClipNumbersAtTheCellEdge();
};

void ReadableTextTest::facesAtTheirPixelHeights() {
    WindowFixture w;
    w.Open();
    const struct {
        const char* control;
        const char* family;
        int pixels;
        bool bold;
    } expected[] = {
        {"MainForm", "Liberation Sans", 11, false}, {"FName", "Liberation Sans", 11, true},
        {"Panel1", "Liberation Serif", 13, true},   {"EditA1", "Liberation Serif", 13, false},
        {"EditDT", "Liberation Serif", 13, true},   {"ShowList", "Liberation Serif", 13, true},
        {"Go", "Liberation Serif", 16, true},       {"Null00", "Liberation Sans", 16, true},
        {"Edit2", "Liberation Serif", 11, true},
    };
    for (const auto& e : expected) {
        // The form is the window itself, so it is taken from the fixture rather than looked up by
        // name.
        QWidget* widget = QByteArray(e.control) == "MainForm" ? w.form.get() : w.Find(e.control);
        QVERIFY2(widget != nullptr, e.control);
        // QFontInfo describes the face actually in use, not the one asked for, so a substitute for
        // a font that is not installed is noticed.
        const QFontInfo face(widget->font());
        QVERIFY2(face.family() == e.family && face.pixelSize() == e.pixels && face.bold() == e.bold,
                 qPrintable(QString("%1: %2 %3 px%4")
                                .arg(e.control, face.family())
                                .arg(face.pixelSize())
                                .arg(face.bold() ? " bold" : "")));
    }
    // A failed QCOMPARE leaves only the lambda, but the test still counts as failed.
    UseEditor(w, [](ui::EditDlg& d) {
        const QFontInfo face(d.font());
        QCOMPARE(face.family(), QString("Liberation Sans"));
        QCOMPARE(face.pixelSize(), 11);
    });
}

void ReadableTextTest::captionsFitTheirControls() {
    WindowFixture w;
    w.WriteStartFile(w.WriteScene("square.kvrn", RunnableScene()));
    w.Open();
    // Shared by all the passes below, since the known captions appear in different windows and
    // states.
    QSet<QString> used;
    QStringList problems = CaptionsThatDoNotFit(w.form.get(), used);
    // The click changes the button's caption, so the main window is measured a second time.
    w.Find<QToolButton>("Null00")->click();  // "Yes Null"; the save dialog is cancelled
    problems << CaptionsThatDoNotFit(w.form.get(), used);
    UseEditor(w, [&](ui::EditDlg& d) { problems << CaptionsThatDoNotFit(&d, used); });
    // This must be set before About1 is triggered, because the dialog is measured while it is
    // being run. It is shown for the measuring, and the returned value then serves as its result.
    w.dialogs.onModal = [&](QDialog& about) {
        about.show();
        problems << CaptionsThatDoNotFit(&about, used);
        about.hide();
        return static_cast<int>(QDialog::Accepted);
    };
    w.form->findChild<QAction*>("About1")->trigger();
    w.form->findChild<QAction*>("Diagnostics")->trigger();
    // The diagnostics window belongs to the form but is a window of its own, so the passes over
    // the form leave it out.
    QWidget* diagnostics = w.form->findChild<QWidget*>("DiagnosticsWindow");
    QVERIFY(diagnostics != nullptr && diagnostics->isVisible());
    problems << CaptionsThatDoNotFit(diagnostics, used);
    // The main window was measured twice, so a caption that fails in both states would be listed
    // twice.
    problems.removeDuplicates();
    QVERIFY2(problems.isEmpty(), qPrintable("\n" + problems.join("\n")));
    // An entry that was not met is outdated or misspelt, and could otherwise stay in the table
    // unnoticed.
    for (const TooSmall& tooSmall : TooSmallControls) {
        QVERIFY2(
            used.contains(QString("%1/%2").arg(tooSmall.control, tooSmall.text)),
            qPrintable(QString("%1 \"%2\" was not shown").arg(tooSmall.control, tooSmall.text)));
    }
}

void ReadableTextTest::tablesClipNumbersAtTheCellEdge_data() {
    QTest::addColumn<bool>("editor");
    // For the listing the division gives 326 / 6, which is 54 in whole pixels.
    QTest::addColumn<int>("columnWidth");
    // The listing's columns follow the window: (left edge of Panel1 - 35) / 6.
    QTest::newRow("listing") << false << (604 - 243 - 35) / 6;
    QTest::newRow("editor grid") << true << 92;
}

// One taon gets the long number and the next gets only as many of its leading digits as fit the
// cell. If the table simply clips, both cells look the same up to the end of the shorter number;
// an ellipsis or a rounded value would make them differ.
void ReadableTextTest::tablesClipNumbersAtTheCellEdge() {
    QFETCH(bool, editor);
    QFETCH(int, columnWidth);
    WindowFixture w;
    w.Open();
    const QString longText = QString::fromStdString(text::FormatGeneral(LongNumber));
    QTableView* listing = w.Find<QTableView>("DaonsTable");

    // The longest start of the number that fits the cell whole, and that number itself.
    const QFontMetrics metrics(listing->font());
    // The space an item view's style leaves on either side of a cell's text.
    const int margin = listing->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    QString start = longText;
    // With a column of 54 and a margin of 3, the number is shortened until it takes at most 46
    // pixels. It must not end in a point or a zero either, because it is turned into a number and
    // formatted again, which would drop them, and the cell would no longer show `start`.
    while (metrics.horizontalAdvance(start) > columnWidth - 2 * margin - 2 || start.endsWith('.') ||
           start.endsWith('0')) {
        start.chop(1);
    }
    // Five characters are at least "-0.01", so one digit other than zero is left to compare.
    QVERIFY2(start.size() >= 5, qPrintable(start));  // room for more than a "0.0"
    Scene scene = RunnableScene();
    // Taons are numbered from 1 and rows from 0, so taons 3 and 4 are found in rows 2 and 3 below.
    PlaceTaon(scene, 3, LongNumber, 0, 0);
    PlaceTaon(scene, 4, text::ParseFloat(start.toStdString(), '.'), 0, 0);
    w.dialogs.openAnswers = {QString::fromStdString(w.WriteScene("long.kvrn", scene))};
    w.form->findChild<QAction*>("Open1")->trigger();

    auto check = [&](QTableView* table) {
        const QHeaderView* header = table->horizontalHeader();
        for (int column = 0; column < 3; ++column) {
            // Interactive sections keep the width they are given; a mode that fits the contents
            // would widen the column and nothing would be cut.
            QCOMPARE(header->sectionResizeMode(column), QHeaderView::Interactive);
            QCOMPARE(header->sectionSize(column), columnWidth);
        }
        // The model still holds the full text, so any shortening can only come from the drawing.
        QCOMPARE(table->model()->index(2, 0).data().toString(), longText);
        QCOMPARE(table->model()->index(3, 0).data().toString(), start);
        table->scrollTo(table->model()->index(2, 0));
        // Cut at the edge, the long number shows exactly what its start alone shows.
        const int shown = margin + metrics.horizontalAdvance(start) - 1;
        QVERIFY2(CellStart(table, 2, shown) == CellStart(table, 3, shown),
                 qPrintable(longText + " does not show as " + start));
    };
    if (editor) {
        // The editor's grid has the same object name as the listing, so it is looked up in the
        // dialog, and only while UseEditor() has it open.
        UseEditor(w, [&](ui::EditDlg& d) { check(d.findChild<QTableView*>("DaonsTable")); });
    } else {
        check(listing);
    }
}

QTEST_MAIN(ReadableTextTest)
#include "readable_text_test.moc"
