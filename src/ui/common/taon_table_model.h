#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>

class QFont;
class QTableView;

#include "engine/scene.h"

namespace kelvarin::ui {

/// The cells of a taon table, as the main window's listing and the editor's grid show them: one
/// row per taon slot with the taon number as its header, three value columns holding the positions
/// or the velocities of present taons, and nothing for empty slots. A value cell's text and its
/// tooltip are the value in the general number format; a refresh only takes the values over, and
/// a text is written when the table asks for it.
class TaonTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Rewrites every cell and header from the state, for positions or velocities.
    void Refresh(const Scene& state, bool velocities, char decimalSeparator);

    bool ShowsVelocities() const { return velocities_; }
    char DecimalSeparator() const { return separator_; }

    /// Whether the cell holds a number (a value cell of a present taon).
    bool HoldsNumber(const QModelIndex& index) const;
    /// The number of a cell that holds one.
    Extended Number(const QModelIndex& index) const;

    /// The text of taon `slot` (1 to 100) in value column `column` (0 to 2): its value in the
    /// general number format, or nothing for an empty slot.
    QString Cell(int slot, int column) const;

  private:
    std::array<std::array<Extended, 3>, MaxTaons> values_{};
    std::array<bool, MaxTaons> present_{};
    bool velocities_ = false;
    char separator_ = '.';
};

/// A taon table's look: a caption longer than its cell keeps its leading characters and is cut
/// at the cell's edge, never shortened with an ellipsis, and the value columns can be widened by
/// dragging their headers.
void ShowCellsClipped(QTableView* table);

/// The text of a number in `room` pixels of a font: its whole text in the general number format
/// when that fits, else the text with the most significant digits that fits (FormatShortened),
/// else as many "#" marks as fit, at least one: part of a number would read as another number,
/// and an empty cell as an empty slot.
QString NumberTextToFit(Extended value, char decimalSeparator, const QFont& font, qreal room);

/// A taon table's numbers as they fit their cells, for a table on a TaonTableModel: a number too
/// long for its cell's width shows with as many significant digits as fit, its sign and exponent
/// always in sight (-1.5773E-5 for -1.5772673621115E-5), and with "#" marks where not even one
/// digit with its exponent fits. The width is the cell's own at each painting, so a wider column
/// or window shows more digits.
void ShowNumbersToFit(QTableView* table);

}  // namespace kelvarin::ui
