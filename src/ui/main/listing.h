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

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTableView* table_;
    Session& session_;
    TaonTableModel model_;
};

}  // namespace kelvarin::ui
