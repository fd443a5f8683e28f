/*
 * Builds the small groups of boxes and buttons that measure the distance between two rows of the
 * editor's grid, and does the measuring. A calculation reads both number boxes, takes three
 * numbers for each from the text the grid shows, and writes the formatted distance to the result
 * box. Failures leave as exceptions: a bad entry carries the box to correct, an arithmetic error
 * the calculator's number. Nothing is remembered between calls, as the widgets themselves hold the
 * entries and the result.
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

// The starting "0" is the text ResetCalculator restores. It is no valid taon number, so Calculate
// on an untouched box ends in the range error of TaonValues.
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
    // Push buttons in a QDialog are auto-default unless told otherwise, and would take over Enter
    // on getting the focus. Switched off, Enter stays with the button the dialog chose.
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
    // The hint is asked again after every step, since it follows the font. The loop stops at 8
    // pixels even if the text is still too wide, and it relies on a font sized in pixels: one
    // sized in points reports -1 and is left alone.
    while (label->sizeHint().width() > width && font.pixelSize() > 8) {
        font.setPixelSize(font.pixelSize() - 1);
        label->setFont(font);
    }
    label->adjustSize();
}

// "Calculation of distance 2, first taon: ", before what went wrong with that box.
std::string BoxPrefix(const DistanceCalculator& calculator, bool first) {
    return "Calculation of distance " + std::to_string(calculator.Number) +
           (first ? ", first taon: " : ", second taon: ");
}

// The three values of the taon a number box names, as the grid shows them. A failure names the
// calculator and the box, and the focus returns to the box.
std::array<Extended, 3> TaonValues(const DistanceCalculator& calculator, bool first,
                                   const EditorGridModel& grid, char decimalSeparator) {
    QLineEdit* box = first ? calculator.Part1 : calculator.Part2;
    const std::string prefix = BoxPrefix(calculator, first);
    // Only builds the exception; the callers throw it, so each exit stays visible where it
    // happens.
    const auto fail = [&](const std::string& what) {
        return BoxConversionError(ConversionError(prefix + what), box);
    };
    int taon = 0;
    try {
        taon = text::ParseInteger(box->text().toStdString());
    } catch (const ConversionError& error) {
        throw fail(error.what());
    }
    // Checked before the grid is asked for a row. "0" parses well as an integer and is refused
    // here.
    if (taon < 1 || taon > MaxTaons) {
        throw fail(std::to_string(taon) + " is not a taon number from 1 to " +
                   std::to_string(MaxTaons));
    }
    std::array<Extended, 3> values{};
    // Grid columns count from 1 and the array from 0, so column 3 fills values[2]. One empty cell
    // is enough to call the slot empty.
    for (int column = 1; column <= 3; ++column) {
        const QString cell = grid.Text(taon, column);
        if (cell.isEmpty()) {
            throw fail("slot " + std::to_string(taon) + " is empty");
        }
        try {
            // The displayed text is parsed, not the scene's stored value, so the separator must be
            // the one the grid was filled with.
            values[static_cast<std::size_t>(column - 1)] =
                text::ParseFloat(cell.toStdString(), decimalSeparator);
        } catch (const ConversionError& error) {
            throw fail(error.what());
        }
    }
    return values;
}

}  // namespace

DistanceCalculator BuildDistanceCalculator(QWidget* parent, int n, QPoint caption) {
    const QString number = QString::number(n);
    const int x = caption.x();
    const int y = caption.y();
    // A width of 124 leaves 4 pixels before the "Result" label, which starts at x + 128.
    FitWidth(MakeLabel(parent, QStringLiteral("Calculation of distance ") + number, caption), 124);
    MakeLabel(parent, QStringLiteral("Result ") + number, {x + 128, y});

    DistanceCalculator c;
    c.Number = n;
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
    // Floating-point exception flags are sticky: one raised by earlier arithmetic would still be
    // set here and could be taken for a failure of this calculation.
    ClearFloatingPointFlags();
    const CheckedExtended dx = CheckedExtended(d) - a;
    const CheckedExtended dy = CheckedExtended(e) - b;
    const CheckedExtended dz = CheckedExtended(f) - c;
    // Rounding makes the grouping matter, so x and y are added first and z last. Differences of 3,
    // 4 and 12 give 25, then 169, then 13.
    return Sqrt((dx * dx + dy * dy) + dz * dz).value();
}

void CalculateDistance(const DistanceCalculator& calculator, const EditorGridModel& grid,
                       char decimalSeparator) {
    // The first box is read completely before the second, so when both are wrong the message and
    // the focus go to the first.
    const auto [a, b, c] = TaonValues(calculator, true, grid, decimalSeparator);
    const auto [d, e, f] = TaonValues(calculator, false, grid, decimalSeparator);
    Extended distance = 0;
    try {
        distance = DistanceBetween(a, b, c, d, e, f);
    } catch (const FloatingPointError& error) {
        // DistanceBetween knows only six numbers, so the calculator is named here. No box is
        // attached, because the failure comes from the pair.
        throw FloatingPointError("Calculation of distance " + std::to_string(calculator.Number) +
                                 ": " + error.what());
    }
    calculator.Result->setText(
        QString::fromStdString(text::FormatGeneral(distance, decimalSeparator)));
}

// Serves the Reset button and also the dialog, which calls it for every calculator when another
// scene arrives.
void ResetCalculator(const DistanceCalculator& calculator) {
    calculator.Part1->setText(QStringLiteral("0"));
    calculator.Part2->setText(QStringLiteral("0"));
    calculator.Result->setText(QStringLiteral("0"));
}

}  // namespace kelvarin::ui
