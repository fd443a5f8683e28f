#pragma once

#include <QDialog>

namespace kelvarin::ui {

class MainForm;

/// The taon editor dialog, created hidden with the main window and kept between uses.
class EditDlg : public QDialog {
    Q_OBJECT

  public:
    explicit EditDlg(MainForm& form);

  private:
    MainForm& form_;
};

}  // namespace kelvarin::ui
