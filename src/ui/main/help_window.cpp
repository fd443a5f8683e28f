/*
 * Shows HTML help pages in a reusable window and the program's details in a fixed-size box.
 * ShowPage gets the file from FindPage, loads it, takes the title from it and only then brings the
 * window up. The about box is put together wholly in its constructor, with its parts placed by
 * coordinates, and closes on OK.
 */
#include "ui/main/help_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "engine/errors.h"
#include "ui/common/widget_helpers.h"
#include "ui/common/window_placement.h"

namespace kelvarin::ui {

namespace {

// Lines of a comfortable length and a good part of a page in sight; narrower still reads well.
constexpr QSize PreferredSize(720, 560);
constexpr QSize MinimumBesideSize(480, 360);

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(PreferredSize);
}

// Takes the page name without its extension. The order of the places matters: the first one
// holding a regular file wins, and a folder of that name does not count.
QString HelpWindow::FindPage(const QString& page) {
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString file = page + QStringLiteral(".html");
    // Beside the program (build folder), one level up (test programs), installed data folder.
    const QString candidates[] = {
        programFolder + QStringLiteral("/help/") + file,
        programFolder + QStringLiteral("/../help/") + file,
        programFolder + QStringLiteral("/../share/kelvarin/help/") + file,
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            // The two later places contain "..", which is folded away here, so the caller gets a
            // plain path.
            return QDir::cleanPath(candidate);
        }
    }
    return {};
}

// A missing page throws before the browser is touched, so a window already open keeps the page and
// title it had.
void HelpWindow::ShowPage(const QString& page) {
    const QString path = FindPage(page);
    if (path.isEmpty()) {
        throw KelvarinError(QStringLiteral("The help page %1 was not found beside the program.")
                                .arg(page)
                                .toStdString());
    }
    browser_->setSource(QUrl::fromLocalFile(path));
    // Read after setSource, because the title belongs to the page just loaded; a page without one
    // shows its name instead.
    setWindowTitle(browser_->documentTitle().isEmpty() ? page : browser_->documentTitle());
    // Beside the main window, so the help can be read while the window is used; where it was
    // left when it is open already.
    ShowInFrontBeside(*this, parentWidget() != nullptr ? parentWidget()->window() : nullptr,
                      PreferredSize, MinimumBesideSize);
}

namespace {

// A label in its own font family, pixel size and colour.
void FontedLabel(const QString& text, const QString& name, const QString& family, int pixelSize,
                 const QString& color, const QRect& place, QWidget* parent) {
    // The parent owns the label, and `place` counts from the parent's corner: (88, 16) in the
    // panel is (96, 24) in the box, as the panel itself sits at (8, 8).
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(ProgramFont(family, pixelSize));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    label->setGeometry(place);
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // Fixed because no layout moves the parts. The panel ends at 8 + 327 = 335, leaving the same
    // margin of 8 on the right as on the left.
    setFixedSize(343, 222);
    setFont(ProgramFont(QStringLiteral("MS Sans Serif"), 11));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    panel->setGeometry(8, 8, 327, 161);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(8, 8, 33, 33);
    icon->setPixmap(QApplication::windowIcon().pixmap(33, 33));
    // An icon may supply a pixmap smaller than asked for; scaling makes it fill the label anyway.
    icon->setScaledContents(true);

    FontedLabel(QStringLiteral("Kelvarin"), QStringLiteral("ProductName"),
                QStringLiteral("MS Serif"), 24, QStringLiteral("rgb(255, 0, 0)"),
                QRect(88, 16, 200, 32), panel);

    // The text is joined at compile time, so KELVARIN_VERSION must expand to a string literal, as
    // KELVARIN_LICENSE must below.
    auto* version = new QLabel(QStringLiteral("Version " KELVARIN_VERSION), panel);
    version->setObjectName(QStringLiteral("Version"));
    version->setGeometry(88, 64, 200, 16);

    FontedLabel(QStringLiteral("freeware"), QStringLiteral("Software"),
                QStringLiteral("Comic Sans MS"), 13, QStringLiteral("rgb(0, 0, 128)"),
                QRect(88, 96, 200, 20), panel);

    auto* licence = new QLabel(QStringLiteral("Licence: " KELVARIN_LICENSE), panel);
    licence->setObjectName(QStringLiteral("Licence"));
    licence->setGeometry(88, 128, 200, 16);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    ok->setGeometry(135, 180, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace kelvarin::ui
