#pragma once

// Driving the taon editor as the user does: its boxes key by key, its buttons and its grid by
// mouse.

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <QTableView>
#include <QTest>
#include <functional>

#include "ui/editor/edit_dlg.h"
#include "window_fixture.h"

namespace kelvarin::testing {

template <typename Widget = QLineEdit>
Widget* In(QDialog& dialog, const QString& name) {
    auto* widget = dialog.findChild<Widget*>(name);
    if (widget == nullptr) {
        qWarning("no control %s", qPrintable(name));
    }
    return widget;
}

/// Replaces a box's text the way the user does, key by key.
inline void Type(QDialog& dialog, const char* name, const QString& keys) {
    auto* box = In(dialog, name);
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, keys);
}

inline void Click(QDialog& dialog, const char* name) {
    QTest::mouseClick(In<QAbstractButton>(dialog, name), Qt::LeftButton);
}

inline QTableView* Grid(QDialog& dialog) {
    return In<QTableView>(dialog, "DaonsTable");
}

inline void ClickRow(QTableView* table, int row) {
    const QModelIndex index = table->model()->index(row, 0);
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}

/// In the editor File > New opens: picks taon 1, types `keys` into the box `name` and presses
/// Submit; `submitted` runs next, while the editor still holds the scene, which Cancel leaves.
inline void SubmitFirstTaon(WindowFixture& w, const char* name, const QString& keys,
                            const std::function<void()>& submitted = {}) {
    UseEditor(w, [&](ui::EditDlg& dialog) {
        ClickRow(Grid(dialog), 0);
        Type(dialog, name, keys);
        Click(dialog, "Submit");
        if (submitted) {
            submitted();
        }
        dialog.reject();
    });
}

}  // namespace kelvarin::testing
