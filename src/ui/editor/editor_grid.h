#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>

#include "engine/simulation_state.h"

class QAbstractButton;
class QTableView;

namespace kelvarin::ui {

/// The editor's grid: one row per taon slot, three value columns holding the positions or the
/// velocities of present taons and nothing for empty slots. As in the main window's listing,
/// the taon numbers are the row headers; the corner above them carries "Gravons" or "Velo".
class EditorGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Rewrites every cell and header from the state, for positions or velocities.
    void Refresh(const SimulationState& state, bool velocities, char decimalSeparator);

    /// "Gravons" over the taon numbers in the positions view, "Velo" in the velocities view.
    QString CornerText() const;

    /// A text of the grid as the user sees it laid out: row 0 holds the headers (the corner text,
    /// then the three column headers), column 0 the taon numbers, rows 1 to 100 the taons; rows
    /// past the last have no text. Throws KelvarinError "List index out of bounds (%d)" for a
    /// negative row.
    QString Text(int row, int column) const;

  private:
    std::array<std::array<QString, 3>, MaxTaons> cells_;
    bool velocities_ = false;
};

/// Lets the grid's corner button show its text (a plain table leaves the corner blank) and
/// returns that button, named after the grid with "Corner" appended.
QAbstractButton* InstallCornerCaption(QTableView* table);

}  // namespace kelvarin::ui
