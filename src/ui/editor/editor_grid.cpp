#include "editor/editor_grid.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>

#include "engine/errors.h"
#include "text/number_text.h"

namespace kelvarin::ui {

namespace {

const char* const PositionHeaders[3] = {"X", "Y", "Z"};
const char* const VelocityHeaders[3] = {"u(x)", "u(y)", "u(z)"};

// Paints the corner button as a header section with the button's text.
class CornerPainter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return false;
        }
        auto* button = static_cast<QAbstractButton*>(watched);
        QStyleOptionHeader option;
        option.initFrom(button);
        // The corner does nothing, but reads like the other headers.
        option.state |= QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Active);
        option.rect = button->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.text = button->text();
        option.textAlignment = Qt::AlignCenter;
        QPainter painter(button);
        button->style()->drawControl(QStyle::CE_Header, &option, &painter, button);
        return true;
    }
};

}  // namespace

int EditorGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : MaxTaons;
}

int EditorGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant EditorGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    return cells_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
}

QVariant EditorGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return QString::number(section + 1);
    }
    if (section < 0 || section > 2) {
        return {};
    }
    return QString::fromLatin1(velocities_ ? VelocityHeaders[section] : PositionHeaders[section]);
}

void EditorGridModel::Refresh(const SimulationState& state, bool velocities,
                              char decimalSeparator) {
    velocities_ = velocities;
    auto format = [&](Extended value) {
        return QString::fromStdString(text::FormatGeneral(value, decimalSeparator));
    };
    for (int i = 1; i <= MaxTaons; ++i) {
        auto& row = cells_[static_cast<std::size_t>(i - 1)];
        if (i > state.TaonCount || !state.IsPresent(i)) {
            row = {};
        } else if (velocities_) {
            row = {format(state.V[i]), format(state.U[i]), format(state.W[i])};
        } else {
            row = {format(state.X[i]), format(state.Y[i]), format(state.Z[i])};
        }
    }
    emit headerDataChanged(Qt::Horizontal, 0, 2);
    emit dataChanged(index(0, 0), index(MaxTaons - 1, 2), {Qt::DisplayRole});
}

QString EditorGridModel::CornerText() const {
    return velocities_ ? QStringLiteral("Velo") : QStringLiteral("Gravons");
}

QString EditorGridModel::Text(int row, int column) const {
    if (row < 0) {
        throw KelvarinError("List index out of bounds (" + std::to_string(row) + ")");
    }
    if (row > MaxTaons || column < 0 || column > 3) {
        return {};
    }
    if (row == 0) {
        return column == 0 ? CornerText()
                           : headerData(column - 1, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    if (column == 0) {
        return QString::number(row);
    }
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

QAbstractButton* InstallCornerCaption(QTableView* table) {
    auto* corner = table->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (corner == nullptr) {
        return nullptr;
    }
    corner->setObjectName(table->objectName() + QStringLiteral("Corner"));
    corner->installEventFilter(new CornerPainter(corner));
    return corner;
}

}  // namespace kelvarin::ui
