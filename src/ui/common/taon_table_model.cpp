/*
 * Keeps the table's cells as finished text and hands them to Qt's views on request. Refresh
 * formats every slot from the scene and then announces the change; until the next call the views
 * show the last texts, even if the scene has moved on. Rows count from 0 and taon slots from 1, so
 * row 0 is taon 1.
 */
#include "ui/common/taon_table_model.h"

#include <QHeaderView>
#include <QTableView>

#include "text/number_text.h"

namespace kelvarin::ui {

int TaonTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : MaxTaons;
}

int TaonTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TaonTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    return cells_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
}

QVariant TaonTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return QString::number(section + 1);
    }
    static const char* const positions[3] = {"X", "Y", "Z"};
    static const char* const velocities[3] = {"u(x)", "u(y)", "u(z)"};
    if (section < 0 || section > 2) {
        return {};
    }
    return QString::fromLatin1(velocities_ ? velocities[section] : positions[section]);
}

void TaonTableModel::Refresh(const Scene& s, bool velocities, char decimalSeparator) {
    velocities_ = velocities;
    auto format = [&](Extended value) {
        return QString::fromStdString(text::FormatGeneral(value, decimalSeparator));
    };
    for (int i = 1; i <= MaxTaons; ++i) {
        auto& row = cells_[static_cast<std::size_t>(i - 1)];
        if (i > MaxTaons || !s.IsPresent(i)) {
            // Clears the texts of a taon that was in this slot at an earlier refresh.
            row = {};
        } else if (velocities_) {
            row = {format(s.V[i]), format(s.U[i]), format(s.W[i])};
        } else {
            row = {format(s.X[i]), format(s.Y[i]), format(s.Z[i])};
        }
    }
    // The numbers of rows and columns never change, so announcing new contents is enough; without
    // a model reset the views keep their selection and scroll position.
    emit headerDataChanged(Qt::Horizontal, 0, 2);
    emit dataChanged(index(0, 0), index(MaxTaons - 1, 2), {Qt::DisplayRole});
}

void ShowCellsClipped(QTableView* table) {
    table->setTextElideMode(Qt::ElideNone);
    table->setWordWrap(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

}  // namespace kelvarin::ui
