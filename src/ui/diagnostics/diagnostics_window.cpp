/*
 * Builds the diagnostics dialog once and then rewrites its texts and charts from whatever series
 * and readout each refresh hands in. The constructor makes the labels, reserves width for the
 * longest numbers and stacks figures, charts, notes and buttons. ShowSeries fills in the pace and
 * the messages, leaves the sample's figures to ShowFigures and the curves to the charts object,
 * and last makes the window taller if a wrapped text needs it. The two action buttons only raise
 * signals, which DiagnosticsController turns into a restart or an export.
 */
#include "ui/diagnostics/diagnostics_window.h"

#include <QChartView>
#include <QColor>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/common/colour_contrast.h"
#include "ui/diagnostics/diagnostics_numbers.h"
#include "ui/diagnostics/diagnostics_series.h"

namespace kelvarin::ui {

namespace {

// A pace and a relative drift need no more digits than this.
constexpr int ShortDigits = 3;

// The widest text the general format can give: sign, fifteen digits, separator and the
// exponent of the smallest extended value, in the widest digit of the label's font.
int WidestNumberWidth(const QFontMetrics& metrics) {
    // In a proportional font the digits may differ in width, so each is measured instead of
    // trusting '0'.
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest)) {
            widest = QLatin1Char(digit);
        }
    }
    // If '8' is the widest digit, the measured text is "-8.88888888888888E-8888". One arg() call
    // fills all three places in a single pass, so inserted digits can't be taken for place
    // markers.
    const QString digits15(15, widest);
    return metrics.horizontalAdvance(
        QStringLiteral("-%1.%2E-%3").arg(digits15.left(1), digits15.mid(1), QString(4, widest)));
}

// The dash stands until the first ShowFigures or ShowSeries replaces it. The parent owns the
// label.
QLabel* Value(QWidget* parent, const char* name) {
    auto* label = new QLabel(QStringLiteral("-"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A fixed minimum keeps the columns from shifting as numbers grow and shrink between
    // refreshes. The 4 adds a few pixels of slack.
    label->setMinimumWidth(WidestNumberWidth(label->fontMetrics()) + 4);
    return label;
}

// A caption quieter than the values yet easy to read: the text colour moved toward the
// background only as far as keeps a contrast of 7:1, well above the 4.5:1 text needs.
void Quiet(QLabel* label, const QPalette& palette) {
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor back = palette.color(QPalette::Active, QPalette::Window);
    QColor quiet = text;
    // Tries mixes from 5 to 60 percent background and keeps the last that passes. If 35 percent is
    // the first to fall below 7:1, the 30 percent mix is used; if 5 percent already fails, the
    // text colour stays unchanged.
    for (int percent = 5; percent <= 60; percent += 5) {
        const double t = percent / 100.0;
        const QColor mixed = QColor::fromRgbF(
            static_cast<float>(text.redF() + (back.redF() - text.redF()) * t),
            static_cast<float>(text.greenF() + (back.greenF() - text.greenF()) * t),
            static_cast<float>(text.blueF() + (back.blueF() - text.blueF()) * t));
        // Tested before the mix is stored, so a colour that fails is never kept.
        if (ContrastRatio(mixed, back) < 7) {
            break;
        }
        quiet = mixed;
    }
    QPalette own = label->palette();
    // Both groups get the same colour, so captions don't change when the window loses focus, which
    // is usual while a run is watched from the main window.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        own.setColor(group, QPalette::WindowText, quiet);
    }
    label->setPalette(own);
}

// Made without a parent: it becomes the window's child once the layout holding it is installed
// there, so it must be put into a layout.
QLabel* Caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// One group of three values: its caption above, a small heading above each value. The
// captions stand above rather than beside the values, so the window is narrow enough to stand
// beside the main window on a small screen.
void AddGroup(QGridLayout* grid, int row, const QString& caption,
              const std::array<QString, 3>& headings, const std::array<QLabel*, 3>& values,
              const QPalette& palette) {
    // A group takes three grid rows starting at `row`: caption, headings, values. Callers
    // therefore step `row` by three.
    grid->addWidget(Caption(caption), row, 0, 1, 3);
    for (int k = 0; k < 3; ++k) {
        auto* heading = new QLabel(headings[k]);
        Quiet(heading, palette);
        grid->addWidget(heading, row + 1, k);
        grid->addWidget(values[k], row + 2, k);
    }
}

}  // namespace

DiagnosticsWindow::DiagnosticsWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DiagnosticsWindow"));
    setWindowTitle(QStringLiteral("Diagnostics"));
    // The main window stays usable, so a run can be started or stopped while the figures are open.
    setModal(false);

    kinetic_ = Value(this, "Kinetic");
    potential_ = Value(this, "Potential");
    total_ = Value(this, "Total");
    const char* momentumNames[] = {"MomentumX", "MomentumY", "MomentumZ"};
    const char* centerNames[] = {"CenterX", "CenterY", "CenterZ"};
    // Index 0, 1, 2 means x, y, z here, in the headings and in ShowFigures; the three must keep
    // the same order.
    for (int k = 0; k < 3; ++k) {
        momentum_[k] = Value(this, momentumNames[k]);
        center_[k] = Value(this, centerNames[k]);
    }
    step_ = Value(this, "SampleStep");
    presentCount_ = Value(this, "PresentCount");
    stepsPerSecond_ = Value(this, "StepsPerSecond");
    energyChange_ = Value(this, "EnergyChange");
    energyChangeFrom_ = new QLabel(QStringLiteral("since the run started"), this);
    energyChangeFrom_->setObjectName(QStringLiteral("EnergyChangeFrom"));
    // The value is the change relative to the total, the chart below shows it absolute; the
    // caption says which the value is (absolute only when the total started at 0).
    energyChangeCaption_ = Caption(QStringLiteral("Relative total energy change"));
    energyChangeCaption_->setObjectName(QStringLiteral("EnergyChangeCaption"));

    // The window's own palette is passed on because the headings have no parent yet when they are
    // coloured.
    const QPalette palette = this->palette();
    Quiet(energyChangeFrom_, palette);
    auto* figures = new QGridLayout;
    // The column after the three values takes the spare width, so the values stay together at the
    // left when the window is widened.
    figures->setColumnStretch(3, 1);
    AddGroup(figures, 0, QStringLiteral("Energy"),
             {QStringLiteral("kinetic"), QStringLiteral("potential"), QStringLiteral("total")},
             {kinetic_, potential_, total_}, palette);
    AddGroup(figures, 3, QStringLiteral("Momentum"),
             {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, momentum_, palette);
    AddGroup(figures, 6, QStringLiteral("Centre of mass"),
             {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, center_, palette);
    AddGroup(figures, 9, QStringLiteral("Sample"),
             {QStringLiteral("at step"), QStringLiteral("taons present"),
              QStringLiteral("steps per second")},
             {step_, presentCount_, stepsPerSecond_}, palette);
    // Four groups of three rows fill rows 0 to 11, so this line starts at 12. Adding a group means
    // moving these rows too.
    figures->addWidget(energyChangeCaption_, 12, 0, 1, 3);
    figures->addWidget(energyChange_, 13, 0);
    figures->addWidget(energyChangeFrom_, 13, 1, 1, 3);

    // One above the other, each as wide as the window, so long step numbers have room.
    charts_ = std::make_unique<DiagnosticsCharts>(this);
    auto* charts = new QVBoxLayout;
    charts->addWidget(charts_->EnergyView());
    charts->addWidget(charts_->TotalView());

    auto* note = new QLabel(
        QStringLiteral("Energy and momentum are conserved only when all groups have the same "
                       "parameters and Cool is off; even then the total energy wanders a little, "
                       "less the smaller DT is."),
        this);
    note->setObjectName(QStringLiteral("ConservationNote"));
    note->setWordWrap(true);
    conditions_ = new QLabel(this);
    conditions_->setObjectName(QStringLiteral("Conditions"));
    conditions_->setWordWrap(true);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("Problem"));
    problem_->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0);"));
    problem_->setWordWrap(true);
    // A hidden label takes no room in the layout; ShowSeries shows it only when there is a problem
    // text.
    problem_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* restart =
        buttons->addButton(QStringLiteral("Restart Series"), QDialogButtonBox::ActionRole);
    restart->setObjectName(QStringLiteral("RestartSeries"));
    restart->setToolTip(QStringLiteral("Forget the samples and start again from the state now"));
    QPushButton* exportCsv =
        buttons->addButton(QStringLiteral("Export CSV..."), QDialogButtonBox::ActionRole);
    exportCsv->setObjectName(QStringLiteral("ExportCsv"));
    for (QPushButton* button : {restart, exportCsv}) {
        // Push buttons in a QDialog are auto-default, so Enter could press one of these; for
        // Restart Series that would drop the recorded samples.
        button->setAutoDefault(false);
    }
    connect(restart, &QPushButton::clicked, this, &DiagnosticsWindow::RestartClicked);
    connect(exportCsv, &QPushButton::clicked, this, &DiagnosticsWindow::ExportCsvClicked);
    // The Close button has the reject role, hence this signal. Closing hides the window, and
    // DiagnosticsController then takes no samples at steps until it is shown again.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(figures);
    // Only the charts have a stretch factor, so extra height goes to them.
    layout->addLayout(charts, 1);
    layout->addWidget(note);
    layout->addWidget(conditions_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

void DiagnosticsWindow::ShowSeries(const DiagnosticsSeries& series,
                                   const DiagnosticsReadout& readout) {
    const char separator = readout.decimalSeparator;
    if (readout.stepsPerSecond) {
        // Whole steps when there are many; the general format's rounding keeps its integer digits.
        const double pace = *readout.stepsPerSecond;
        // One digit is added for each power of ten from 1000 up: a pace of 12345.6 gets five
        // digits and reads as 12346, while 42.37 keeps three and reads as 42.4. Fifteen is the
        // limit.
        int digits = ShortDigits;
        for (double whole = 1000; whole <= pace && digits < 15; whole *= 10) {
            ++digits;
        }
        stepsPerSecond_->setText(DiagnosticsNumber(pace, separator, digits));
    } else {
        stepsPerSecond_->setText(QStringLiteral("-"));
    }
    conditions_->setText(readout.conditions);
    problem_->setText(readout.problem);
    problem_->setVisible(!readout.problem.isEmpty());
    ShowFigures(series, separator);
    charts_->Show(series, separator);
    // A wrapped text that needs another line makes the window taller: it is never cut.
    int missing = 0;
    // The test is visibility relative to this window, since the controller fills the window before
    // showing it, when isVisible() would still be false.
    for (const QLabel* label : {conditions_, problem_}) {
        if (label->isVisibleTo(this) && label->width() > 0) {
            // The height needed by the new text is compared with the height the label has now.
            // Each shortfall counts from zero, so a label with room to spare can't cancel
            // another's: 16 short and 16 over still gives 16.
            missing += std::max(0, label->heightForWidth(label->width()) - label->height());
        }
    }
    if (missing > 0) {
        // The width stays as it is because the missing height was worked out for it. The window is
        // never made shorter here.
        resize(width(), height() + missing);
    }
}

void DiagnosticsWindow::ShowFigures(const DiagnosticsSeries& series, char separator) {
    // Must come first, as Last() may not be called on an empty series. That case arises when a
    // series is restarted while the figure is shown or the sample fails.
    if (series.Empty()) {
        for (QLabel* label : {step_, kinetic_, potential_, total_, energyChange_, presentCount_}) {
            label->setText(QStringLiteral("-"));
        }
        for (int k = 0; k < 3; ++k) {
            momentum_[k]->setText(QStringLiteral("-"));
            center_[k]->setText(QStringLiteral("-"));
        }
        energyChangeFrom_->setText(QString());
        return;
    }
    const DiagnosticsSample& last = series.Last();
    const Diagnostics& d = last.figures;
    step_->setText(DiagnosticsNumber(last.step, separator));
    kinetic_->setText(DiagnosticsNumber(d.kinetic, separator));
    potential_->setText(DiagnosticsNumber(d.potential, separator));
    total_->setText(DiagnosticsNumber(d.total, separator));
    const Extended momentum[] = {d.momentumX, d.momentumY, d.momentumZ};
    const Extended center[] = {d.centerX, d.centerY, d.centerZ};
    for (int k = 0; k < 3; ++k) {
        momentum_[k]->setText(DiagnosticsNumber(momentum[k], separator));
        center_[k]->setText(DiagnosticsNumber(center[k], separator));
    }
    presentCount_->setText(DiagnosticsNumber(d.presentCount, separator));
    const QString from = DiagnosticsNumber(series.ReferenceStep().value_or(last.step), separator);
    // The relative change has no value when the reference total is 0, and then the absolute one is
    // shown. From -200 to -199.9 the relative change is 0.1 / 200 = 0.0005, positive because the
    // divisor is the magnitude; from 0 to 0.02 the window shows 0.02.
    if (const std::optional<Extended> relative = series.RelativeEnergyChange()) {
        energyChange_->setText(DiagnosticsNumber(*relative, separator, ShortDigits));
        // Set again each time, since an earlier series may have left the caption at "Absolute".
        energyChangeCaption_->setText(QStringLiteral("Relative total energy change"));
        energyChangeFrom_->setText(QStringLiteral("since step %1").arg(from));
    } else if (const std::optional<Extended> change = series.EnergyChange()) {
        energyChange_->setText(DiagnosticsNumber(*change, separator));
        energyChangeCaption_->setText(QStringLiteral("Absolute total energy change"));
        energyChangeFrom_->setText(QStringLiteral("since step %1, from a total of 0").arg(from));
    }
}

}  // namespace kelvarin::ui
