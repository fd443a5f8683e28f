#pragma once

#include <QString>

#include "ui/common/taon_table_model.h"

class QAbstractButton;
class QTableView;

namespace kelvarin::ui {

/// The editor's grid: the taon table, with "Gravons" or "Velo" on the corner above the taon
/// numbers, and its texts read back by position for the distance calculators.
class EditorGridModel : public TaonTableModel {
    Q_OBJECT

  public:
    using TaonTableModel::TaonTableModel;

    /// "Gravons" over the taon numbers in the positions view, "Velo" in the velocities view.
    QString CornerText() const;

    /// A text of the grid as the user sees it laid out: row 0 holds the headers (the corner text,
    /// then the three column headers), column 0 the taon numbers, rows 1 to 100 the taons; rows
    /// past the last have no text. Throws KelvarinError "List index out of bounds (%d)" for a
    /// negative row.
    QString Text(int row, int column) const;
};

/// Lets the grid's corner button show its text (a plain table leaves the corner blank) and
/// returns that button, named after the grid with "Corner" appended.
QAbstractButton* InstallCornerCaption(QTableView* table);

}  // namespace kelvarin::ui
