// What the windows show is readable at their own sizes: numbers in the taon tables keep their
// leading digits.

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <functional>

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
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    return table->viewport()->grab().toImage().copy(cell.left(), cell.top(), width, cell.height());
}

}  // namespace

class ReadableTextTest : public QObject {
    Q_OBJECT

  private slots:
    void tablesClipNumbersAtTheCellEdge_data();
    void tablesClipNumbersAtTheCellEdge();
};

void ReadableTextTest::tablesClipNumbersAtTheCellEdge_data() {
    QTest::addColumn<bool>("editor");
    QTest::addColumn<int>("columnWidth");
    // The listing's columns follow the window: (left edge of Panel1 - 35) / 6.
    QTest::newRow("listing") << false << (604 - 243 - 35) / 6;
    QTest::newRow("editor grid") << true << 92;
}

void ReadableTextTest::tablesClipNumbersAtTheCellEdge() {
    QFETCH(bool, editor);
    QFETCH(int, columnWidth);
    WindowFixture w;
    w.Open();
    const QString longText = QString::fromStdString(text::FormatGeneral(LongNumber));
    QTableView* listing = w.Find<QTableView>("DaonsTable");

    // The longest start of the number that fits the cell whole, and that number itself.
    const QFontMetrics metrics(listing->font());
    const int margin = listing->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    QString start = longText;
    while (metrics.horizontalAdvance(start) > columnWidth - 2 * margin - 2 || start.endsWith('.') ||
           start.endsWith('0')) {
        start.chop(1);
    }
    QVERIFY2(start.size() >= 5, qPrintable(start));  // room for more than a "0.0"
    Scene scene = RunnableScene();
    PlaceTaon(scene, 3, LongNumber, 0, 0);
    PlaceTaon(scene, 4, text::ParseFloat(start.toStdString(), '.'), 0, 0);
    w.dialogs.openAnswers = {QString::fromStdString(w.WriteScene("long.kvrn", scene))};
    w.form->findChild<QAction*>("Open1")->trigger();

    auto check = [&](QTableView* table) {
        const QHeaderView* header = table->horizontalHeader();
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(header->sectionResizeMode(column), QHeaderView::Interactive);
            QCOMPARE(header->sectionSize(column), columnWidth);
        }
        QCOMPARE(table->model()->index(2, 0).data().toString(), longText);
        QCOMPARE(table->model()->index(3, 0).data().toString(), start);
        table->scrollTo(table->model()->index(2, 0));
        // Cut at the edge, the long number shows exactly what its start alone shows.
        const int shown = margin + metrics.horizontalAdvance(start) - 1;
        QVERIFY2(CellStart(table, 2, shown) == CellStart(table, 3, shown),
                 qPrintable(longText + " does not show as " + start));
    };
    if (editor) {
        UseEditor(w, [&](ui::EditDlg& d) { check(d.findChild<QTableView*>("DaonsTable")); });
    } else {
        check(listing);
    }
}

QTEST_MAIN(ReadableTextTest)
#include "readable_text_test.moc"
