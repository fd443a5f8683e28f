#include "ui/main/listing.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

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

bool Listing::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        DaonsTableDblClick();
        return true;
    }
    return false;
}

}  // namespace kelvarin::ui
