#pragma once

#include <QAbstractTableModel>
#include <QObject>
#include <array>

class QTableView;

namespace kelvarin::ui {

struct Session;

/// The listing's cells: one row per taon slot, three value columns holding the positions or the
/// velocities of present taons and nothing for empty slots. The row headers carry the numbers.
class ListingModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Rewrites every cell and header from the state.
    void Refresh(const Session& session);

  private:
    std::array<std::array<QString, 3>, 100> cells_;
    bool velocities_ = false;
};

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
    ListingModel model_;
};

}  // namespace kelvarin::ui
