#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>

class QTableView;

#include "engine/scene.h"

namespace kelvarin::ui {

/// The cells of a taon table, as the main window's listing and the editor's grid show them: one
/// row per taon slot with the taon number as its header, three value columns holding the positions
/// or the velocities of present taons, and nothing for empty slots.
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

    /// The text of taon `slot` (1 to 100) in value column `column` (0 to 2).
    const QString& Cell(int slot, int column) const {
        return cells_[static_cast<std::size_t>(slot - 1)][static_cast<std::size_t>(column)];
    }

  private:
    std::array<std::array<QString, 3>, MaxTaons> cells_;
    bool velocities_ = false;
};

/// A taon table's look: a number longer than its cell keeps its leading digits and is cut at the
/// cell's edge, never shortened with an ellipsis, and the value columns can be widened by
/// dragging their headers.
void ShowCellsClipped(QTableView* table);

}  // namespace kelvarin::ui
