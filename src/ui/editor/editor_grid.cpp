/*
 * Draws a caption on a table view's corner button and reads the grid's texts back by position,
 * headers included. InstallCornerCaption finds the button and attaches an event filter that takes
 * over its painting. The filter draws whatever text the button holds at that moment, and the
 * installer sets none itself.
 */
#include "ui/editor/editor_grid.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>

#include "engine/errors.h"

namespace kelvarin::ui {

namespace {

// Paints the corner button as a header section with the button's text.
class CornerPainter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return false;
        }
        // The cast is unchecked, so this filter may be installed only on a QAbstractButton.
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
        // Returning true keeps the button's own paint handler from drawing over the caption.
        return true;
    }
};

}  // namespace

QString EditorGridModel::CornerText() const {
    return ShowsVelocities() ? QStringLiteral("Velo") : QStringLiteral("Gravons");
}

QString EditorGridModel::Text(int row, int column) const {
    if (row < 0) {
        throw KelvarinError("List index out of bounds (" + std::to_string(row) + ")");
    }
    // Row MaxTaons is still a taon, because row 0 is taken by the headers.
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
    // The row passes unchanged but the column loses the number column: (5, 2) reads Cell(5, 1).
    return Cell(row, column - 1);
}

QAbstractButton* InstallCornerCaption(QTableView* table) {
    auto* corner = table->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (corner == nullptr) {
        return nullptr;
    }
    corner->setObjectName(table->objectName() + QStringLiteral("Corner"));
    // The button is the filter's parent, so Qt deletes the filter with it.
    corner->installEventFilter(new CornerPainter(corner));
    return corner;
}

}  // namespace kelvarin::ui
