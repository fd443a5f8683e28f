#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace kelvarin::ui {

/// The help window: one of the program's help pages (HlpArtUk, HlpArtRu, HlpArtPl) at its top.
class HelpWindow : public QDialog {
    Q_OBJECT

  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    /// Shows the named page, found beside the program, in the build folder or in the installed
    /// data folder. Throws KelvarinError naming the page when it is missing. A window not open
    /// yet opens beside its parent's window, as wide as the screen leaves room for.
    void ShowPage(const QString& page);

    /// The file of a help page, or an empty string when none of the places holds it.
    static QString FindPage(const QString& page);

  private:
    QTextBrowser* browser_;
};

/// The about box: program name, version and licence.
class AboutBox : public QDialog {
    Q_OBJECT

  public:
    explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace kelvarin::ui
