/*
 * Fills the table with the session's positions or velocities and watches the mouse and size events
 * of the grid and its headers.
 */
#include "ui/main/listing.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "ui/main/session.h"

namespace kelvarin::ui {

Listing::Listing(QTableView* table, Session& session, QObject* parent)
    : QObject(parent), table_(table), session_(session) {
    table_->setModel(&model_);
    ShowNumbersToFit(table_);
    // A double click anywhere on the grid, headers included, switches the view.
    table_->viewport()->installEventFilter(this);
    table_->horizontalHeader()->viewport()->installEventFilter(this);
    table_->verticalHeader()->viewport()->installEventFilter(this);
}

void Listing::FillListing() {
    model_.Refresh(session_.State(), session_.ListVelocities(), session_.DecimalSeparator());
}

void Listing::DaonsTableDblClick() {
    session_.SetListVelocities(!session_.ListVelocities());
    FillListing();
}

// At a width of 400 and a default section of 100, the columns get 133, 133 and 134, the last
// taking the rounding remainder. At 240 each keeps 100, and together they are wider than the grid.
void Listing::ShareRowWidth() {
    QHeaderView* header = table_->horizontalHeader();
    const int width = table_->viewport()->width();
    const int each = std::max(header->defaultSectionSize(), width / 3);
    header->resizeSection(0, each);
    header->resizeSection(1, each);
    header->resizeSection(2, std::max(each, width - 2 * each));
}

bool Listing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        DaonsTableDblClick();
        // Consumed, so the table does not act on the double click too. A resize is passed on.
        return true;
    }
    if (event->type() == QEvent::Resize && watched == table_->viewport()) {
        ShareRowWidth();
    }
    return false;
}

}  // namespace kelvarin::ui
