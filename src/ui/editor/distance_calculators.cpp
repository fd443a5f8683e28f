/*
 * Builds the calculators that measure the distance between two rows of the editor grid, and runs
 * them. A calculation reads a row number from each of its two boxes, parses the texts the grid
 * shows in those rows back into extended numbers and writes the length of their difference to the
 * result box. Because it starts from the shown texts, the result depends on what the grid lists at
 * that moment. The parent owns the widgets; a DistanceCalculator only holds pointers to them, so
 * its copies refer to the same boxes.
 */
#include "ui/editor/distance_calculators.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cfenv>

#include "engine/checked_extended.h"
#include "text/number_text.h"
#include "ui/common/edit_boxes.h"
#include "ui/editor/editor_grid.h"
#include "ui/main/parameter_panel.h"

namespace kelvarin::ui {

namespace {

QLineEdit* MakeBox(QWidget* parent, const QString& name, QRect geometry) {
    auto* box = new QLineEdit(QStringLiteral("0"), parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        QRect geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // Inside a dialog an auto-default button takes over Enter while it has the focus; switching
    // that off leaves Enter with the dialog's own default button.
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->move(at);
    label->adjustSize();
    return label;
}

// A font wider than the one the dialog was laid out for would run the caption into the result
// label beside it; such a caption gets a smaller font instead.
void FitWidth(QLabel* label, int width) {
    QFont font = label->font();
    // Gives up one pixel at a time and stops at 8 even if the text is still too wide. A font sized
    // in points reports a pixel size of -1 and is left alone.
    while (label->sizeHint().width() > width && font.pixelSize() > 8) {
        font.setPixelSize(font.pixelSize() - 1);
        label->setFont(font);
    }
    label->adjustSize();
}

// The three values of row `row` of the grid, as the grid shows them.
std::array<Extended, 3> RowValues(const EditorGridModel& grid, int row, char decimalSeparator) {
    std::array<Extended, 3> values{};
    for (int column = 1; column <= 3; ++column) {
        // Grid columns 1 to 3 go to elements 0 to 2.
        values[static_cast<std::size_t>(column - 1)] =
            text::ParseFloat(grid.Text(row, column).toStdString(), decimalSeparator);
    }
    return values;
}

// The taon number in a calculator's number box.
int TaonNumber(QLineEdit* box) {
    try {
        return text::ParseInteger(box->text().toStdString());
    } catch (const ConversionError& error) {
        // The box travels with the error, so that EditDlg::Run can put the focus back on it.
        throw BoxConversionError(error, box);
    }
}

}  // namespace

DistanceCalculator BuildDistanceCalculator(QWidget* parent, int n, QPoint caption) {
    const QString number = QString::number(n);
    const int x = caption.x();
    const int y = caption.y();
    // The result label starts 128 pixels to the right, so a limit of 124 keeps a gap of 4.
    FitWidth(MakeLabel(parent, QStringLiteral("Calculation of distance ") + number, caption), 124);
    MakeLabel(parent, QStringLiteral("Result ") + number, {x + 128, y});

    DistanceCalculator c;
    c.Part1 = MakeBox(parent, QStringLiteral("EditCal%1Part1").arg(n), {x, y + 16, 25, 21});
    c.Part2 = MakeBox(parent, QStringLiteral("EditCal%1Part2").arg(n), {x + 40, y + 16, 25, 21});
    InstallNumberKeyFilter(c.Part1);
    InstallNumberKeyFilter(c.Part2);
    c.Result = MakeBox(parent, QStringLiteral("EditResult") + number, {x + 72, y + 16, 97, 21});
    c.Result->setReadOnly(true);  // only the calculation writes it
    c.Calculate = MakeButton(parent, QStringLiteral("Calculate") + number,
                             QStringLiteral("Calculate ") + number, {x, y + 40, 65, 25});
    c.Reset = MakeButton(parent, QStringLiteral("Reset") + number,
                         QStringLiteral("Reset ") + number, {x + 72, y + 40, 97, 25});
    return c;
}

Extended DistanceBetween(Extended a, Extended b, Extended c, Extended d, Extended e, Extended f) {
    ClearFloatingPointFlags();
    const CheckedExtended dx = CheckedExtended(d) - a;
    const CheckedExtended dy = CheckedExtended(e) - b;
    const CheckedExtended dz = CheckedExtended(f) - c;
    // From (0, 0, 0) to (3, 4, 12) the sum is (9 + 16) + 144 = 169 and the result 13. Rounding
    // depends on the grouping, so the brackets matter.
    return Sqrt((dx * dx + dy * dy) + dz * dz).value();
}

void CalculateDistance(const DistanceCalculator& calculator, const EditorGridModel& grid,
                       char decimalSeparator) {
    // The first number and its row are converted before the second number is looked at, so with
    // two bad entries the first is reported. The result box is written last, after everything has
    // converted.
    const int i = TaonNumber(calculator.Part1);
    const auto [a, b, c] = RowValues(grid, i, decimalSeparator);
    const int j = TaonNumber(calculator.Part2);
    const auto [d, e, f] = RowValues(grid, j, decimalSeparator);
    const Extended distance = DistanceBetween(a, b, c, d, e, f);
    calculator.Result->setText(
        QString::fromStdString(text::FormatGeneral(distance, decimalSeparator)));
}

void ResetCalculator(const DistanceCalculator& calculator) {
    // These are the texts MakeBox starts with, so the calculator looks as it did when built.
    calculator.Part1->setText(QStringLiteral("0"));
    calculator.Part2->setText(QStringLiteral("0"));
    calculator.Result->setText(QStringLiteral("0"));
}

}  // namespace kelvarin::ui
