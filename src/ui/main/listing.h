#pragma once

#include <QObject>

#include "ui/common/taon_table_model.h"

class QTableView;

namespace kelvarin::ui {

class Session;

/// The listing page: FillListing and the double click that switches positions and velocities.
class Listing : public QObject {
    Q_OBJECT

  public:
    Listing(QTableView* table, Session& session, QObject* parent = nullptr);

    void FillListing();
    void DaonsTableDblClick();
    /// The three value columns share the width the grid's rows have, each at least as wide as
    /// the layout's column width, so the numbers show as many digits as the grid has room for.
    /// Follows every resize of the grid; the layout calls it after it sets the column width.
    void ShareRowWidth();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTableView* table_;
    Session& session_;
    TaonTableModel model_;
};

}  // namespace kelvarin::ui
