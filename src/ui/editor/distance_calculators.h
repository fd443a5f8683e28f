#pragma once

#include <QPoint>

#include "engine/extended.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace kelvarin::ui {

class EditorGridModel;

/// One of the editor's four distance calculators: two taon numbers, the result, and its
/// Calculate and Reset buttons.
struct DistanceCalculator {
    /// Its number, 1 to 4, as its caption says.
    int Number = 0;
    QLineEdit* Part1 = nullptr;
    QLineEdit* Part2 = nullptr;
    QLineEdit* Result = nullptr;
    QPushButton* Calculate = nullptr;
    QPushButton* Reset = nullptr;
};

/// Creates calculator n (1..4) with its caption at `caption` in the parent: "Calculation of
/// distance n", the two number boxes (with the number key filter), "Result n" and the buttons.
DistanceCalculator BuildDistanceCalculator(QWidget* parent, int n, QPoint caption);

/// The length of the difference of two triples, in extended precision and in this order:
/// sqrt(((d - a)² + (e - b)²) + (f - c)²). Throws FloatingPointError on overflow.
Extended DistanceBetween(Extended a, Extended b, Extended c, Extended d, Extended e, Extended f);

/// Calculate n: reads the two taon numbers, takes their three values from the grid's texts (the
/// positions or the velocities, whichever the grid lists) and shows the distance. A box that does
/// not name a present taon throws BoxConversionError with the box, its message naming the
/// calculator and the box before the reason ("Calculation of distance 1, first taon: 0 is not a
/// taon number from 1 to 100", "... second taon: slot 3 is empty", "... 'x' is not a valid
/// integer value"); an overflow throws FloatingPointError naming the calculator. The result box
/// keeps its text on any failure.
void CalculateDistance(const DistanceCalculator& calculator, const EditorGridModel& grid,
                       char decimalSeparator);

/// Reset n: both number boxes and the result box show "0" again.
void ResetCalculator(const DistanceCalculator& calculator);

}  // namespace kelvarin::ui
