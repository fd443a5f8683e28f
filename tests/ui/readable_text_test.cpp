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
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>

#include "text/number_text.h"
#include "ui/common/taon_table_model.h"
#include "ui/common/widget_helpers.h"
#include "ui/editor/edit_dlg.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::UseEditor;
using kelvarin::testing::WindowFixture;

namespace {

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

class ReadableTextTest : public QObject {
    Q_OBJECT

  private slots:
    void facesAtTheirPixelHeights();
    void captionsFitTheirControls();
    void numberTextToFitKeepsTheMostDigitsThatFit();
    void numbersFitTheirCells_data();
    void numbersFitTheirCells();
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

void ReadableTextTest::numberTextToFitKeepsTheMostDigitsThatFit() {
    const QFont font = ui::ProgramFont(QStringLiteral("MS Sans Serif"), 11);
    const QFontMetricsF metrics(font);
    auto width = [&](const char* text) { return metrics.horizontalAdvance(QString(text)); };
    const Extended x = -1.5772673621115e-5L;
    const struct {
        Extended value;
        char separator;
        qreal room;
        QString shown;
    } cases[] = {
        // Each text at exactly its own width, and a hair less.
        {x, '.', width("-1.5772673621115E-5"), "-1.5772673621115E-5"},
        {x, '.', width("-1.5772673621115E-5") - 0.01, "-1.577267362111E-5"},
        {x, ',', width("-1,5773E-5"), "-1,5773E-5"},
        {x, ',', width("-1,5773E-5") - 0.01, "-1,577E-5"},
        {x, '.', width("-2E-5"), "-2E-5"},
        // Not even one digit with its exponent: marks, as many as fit, at least one.
        {x, '.', width("-2E-5") - 0.01, QString(int((width("-2E-5") - 0.01) / width("#")), '#')},
        {x, '.', 1, "#"},
        {123456, '.', width("123456"), "123456"},
        {123456, '.', width("123456") - 0.01, "1.23E5"},
        {0.061396551L, '.', width("0.0614"), "0.0614"},
        {0, '.', width("0"), "0"},
    };
    for (const auto& c : cases) {
        QCOMPARE(ui::NumberTextToFit(c.value, c.separator, font, c.room), c.shown);
    }
}

void ReadableTextTest::numbersFitTheirCells_data() {
    QTest::addColumn<bool>("editor");
    QTest::addColumn<char>("separator");
    QTest::newRow("listing") << false << '.';
    QTest::newRow("editor grid") << true << ',';
}

// A number too long for its cell shows with the digits that fit, its sign and exponent in sight,
// whatever width the column has; the tooltip holds the whole number.
void ReadableTextTest::numbersFitTheirCells() {
    QFETCH(bool, editor);
    QFETCH(char, separator);
    WindowFixture w(separator);
    w.Open();
    const Extended x = -1.5772673621115e-5L;
    const Extended big = 123456789.123456L;
    auto whole = [&](Extended value) {
        return QString::fromStdString(text::FormatGeneral(value, separator));
    };
    // Taon 5 holds the long numbers, taon 7 a number whose whole text is what the cell of taon
    // 5 is to show, so it shows it unshortened. Neither is the grid's selected row.
    std::function<void()> refill;
    auto place = [&](Extended shortX) {
        Scene& scene = w.ArrangeState();
        PlaceTaon(scene, 5, x, big, 0);
        PlaceTaon(scene, 7, shortX, 0, 0);
        refill();
    };
    // The room the table's style gives a cell's text: the column less the grid line and the
    // style's margins.
    auto roomOf = [](QTableView* table, int column) {
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        return table->horizontalHeader()->sectionSize(column) - 1 - 2 * margin;
    };
    auto cell = [](QTableView* table, int row, int column) {
        const QModelIndex index = table->model()->index(row, column);
        table->scrollTo(index);
        return table->viewport()->grab(table->visualRect(index)).toImage();
    };
    // Checks that the long number shows as the text that fits and returns that text.
    auto check = [&](QTableView* table) {
        const QString shown = ui::NumberTextToFit(x, separator, table->font(), roomOf(table, 0));
        if (!shown.endsWith("E-5")) {
            qWarning("%s has no exponent", qPrintable(shown));
            return QString();
        }
        place(text::ParseFloat(shown.toStdString(), separator));
        if (cell(table, 4, 0) != cell(table, 6, 0)) {
            qWarning("%s does not show as %s", qPrintable(whole(x)), qPrintable(shown));
            return QString();
        }
        return shown;
    };
    auto inTable = [&](QTableView* table) {
        // The editor's columns are its own; the listing's share the rows' width, never narrower
        // than the layout's column.
        const int listingColumn = std::max((604 - 243 - 35) / 6, table->viewport()->width() / 3);
        QCOMPARE(table->horizontalHeader()->sectionSize(0), editor ? 92 : listingColumn);
        const QString narrow = check(table);
        // The sign, the leading digits and the exponent, with a digit at least after the point.
        QVERIFY2(
            narrow.startsWith(QString("-1") + separator + "5") && narrow.size() < whole(x).size(),
            qPrintable(narrow));
        QCOMPARE(table->model()->index(4, 0).data(Qt::ToolTipRole).toString(), whole(x));
        QCOMPARE(table->model()->index(4, 1).data(Qt::ToolTipRole).toString(), whole(big));
        QVERIFY(table->model()->index(5, 0).data(Qt::ToolTipRole).isNull());  // an empty slot
        const QImage narrowLook = cell(table, 4, 0);
        // The user drags the column wider: more digits, up to the whole number.
        table->horizontalHeader()->resizeSection(0, table->horizontalHeader()->sectionSize(0) + 12);
        const QString wider = check(table);
        QVERIFY2(wider.size() > narrow.size(), qPrintable(wider));
        table->horizontalHeader()->resizeSection(0, 200);
        QCOMPARE(check(table), whole(x));
        QVERIFY(cell(table, 4, 0).copy(narrowLook.rect()) != narrowLook);
    };
    if (editor) {
        UseEditor(w, [&](ui::EditDlg& d) {
            refill = [&d] { d.FillEditorGrid(); };
            inTable(d.findChild<QTableView*>("DaonsTable"));
        });
    } else {
        refill = [&w] { w.form->FillListing(); };
        QTableView* listing = w.form->controls().DaonsTable;
        inTable(listing);
        // A wider window gives the columns more room.
        listing->horizontalHeader()->resizeSection(0, (604 - 243 - 35) / 6);
        const QString before = check(listing);
        w.form->resize(w.form->width() + 240, w.form->height());
        QCoreApplication::processEvents();
        QVERIFY(listing->horizontalHeader()->sectionSize(1) > (604 - 243 - 35) / 6);
        const QString after = check(listing);
        QVERIFY2(!after.isEmpty() && after.size() >= before.size(), qPrintable(after));
    }
}

QTEST_MAIN(ReadableTextTest)
#include "readable_text_test.moc"
