#pragma once

#include <QObject>

namespace kelvarin::ui {

class MainForm;

/// The diagnostics window: energies, momentum and the centre of mass of the running scene.
class DiagnosticsController : public QObject {
    Q_OBJECT

  public:
    explicit DiagnosticsController(MainForm& form);

    /// View > Diagnostics: shows the diagnostics window.
    void DiagnosticsClick();

  private:
    MainForm& form_;
};

}  // namespace kelvarin::ui
