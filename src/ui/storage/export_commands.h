#pragma once

#include <QObject>

namespace kelvarin::ui {

class MainForm;

/// File > Record Trajectory... and File > Export Image...
class ExportCommands : public QObject {
    Q_OBJECT

  public:
    explicit ExportCommands(MainForm& form);

    void RecordTrajectoryClick();
    void ExportImageClick();

  private:
    MainForm& form_;
};

}  // namespace kelvarin::ui
