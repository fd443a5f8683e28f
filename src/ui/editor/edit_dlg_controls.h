#pragma once

#include <array>

#include "ui/editor/distance_calculators.h"

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kelvarin::ui {

/// Every control of the editor dialog, named as the program names them (each widget's
/// objectName is its control name). Built once; the dialog owns the widgets.
struct EditDlgControls {
    /// The four distance calculators, top left.
    std::array<DistanceCalculator, 4> Calculators{};
    /// EditDT, then EditA1 .. EditG1, EditA2 .. EditG2, EditA3 .. EditG3.
    std::array<QLineEdit*, 19> ParameterBoxes{};
    /// The selected taon: EditX, EditY, EditZ, then EditV, EditU, EditW.
    std::array<QLineEdit*, 6> TaonBoxes{};
    QLabel* NumberOfTaon = nullptr;
    QCheckBox* DaoTrue = nullptr;
    QPushButton* Submit = nullptr;
    QPushButton* Saveas = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTableView* DaonsTable = nullptr;
    QLineEdit* EditFileName = nullptr;
    /// The group captions Edit1, Edit2, Edit8.
    std::array<QLineEdit*, 3> GroupCaptions{};
};

/// Creates the editor's controls at their places in the dialog's 787 × 447 client area.
EditDlgControls BuildEditDlgControls(QDialog& dialog);

}  // namespace kelvarin::ui
