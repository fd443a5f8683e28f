#include "ui/engine/run_panel.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "ui/common/small_widgets.h"
#include "ui/engine/fitting_caption_style.h"

namespace kelvarin::ui {

RunPanel::RunPanel(const Widgets& widgets, const Session& session)
    : widgets_(widgets), session_(session), counter_(*widgets.time, session) {
    // "Yes Null" is far wider than the 17-pixel button: its two words go on two lines.
    auto* style = new FittingCaptionStyle;
    style->setParent(widgets_.null00);
    widgets_.null00->setStyle(style);
}

void RunPanel::Follow(Changes what) {
    if (what & (Change::Mode | Change::RunState)) {
        // The figure cannot run, be zeroed or saved; nothing is zeroed during a run.
        widgets_.go->setEnabled(!session_.ImageMode());
        widgets_.null00->setEnabled(session_.Stopped());
    }
    if (what & Change::RunState) {
        ShowRunningLook();
    }
    counter_.Follow(what);
}

void RunPanel::ShowRunningLook() {
    const bool running = !session_.Stopped();
    QPushButton* go = widgets_.go;
    go->setText(running ? QStringLiteral("Stop") : QStringLiteral("Go"));
    go->setIcon(go->style()->standardIcon(running ? QStyle::SP_DialogCancelButton
                                                  : QStyle::SP_DialogOkButton));
    widgets_.shapeRed->SetColour(running ? QColor(255, 0, 0) : QColor(128, 0, 0));
    widgets_.shapeLime->SetColour(running ? QColor(0, 128, 0) : QColor(0, 255, 0));
    // The image commands' shortcuts must not reach them during a run either.
    widgets_.images->setEnabled(!running);
    widgets_.daons->setEnabled(!running);
    widgets_.spiral->setEnabled(!running);
    widgets_.singleStep->setEnabled(!running);

    QToolButton* null00 = widgets_.null00;
    null00->setText(session_.Zeroed() ? QStringLiteral("Yes Null") : QStringLiteral("0"));
    QPalette palette = null00->palette();
    palette.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    null00->setPalette(palette);
}

}  // namespace kelvarin::ui
