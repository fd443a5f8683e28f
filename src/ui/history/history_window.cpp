/*
 * Shows where the recording stands and passes the user's choice of a step on as StepChosen,
 * without moving the recording itself. Refresh gathers the segments, the events and the current
 * step, then hands them to the timeline, the position text and the list. It runs on the
 * recording's Changed while the window is visible, and on a timer between showEvent and hideEvent,
 * because an ordinary step of a run emits no Changed. The timeline and the list both name a step
 * by segment and step number, as two scenes can hold the same step number.
 */
#include "ui/history/history_window.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "text/number_text.h"
#include "ui/history/history_timeline.h"

namespace kelvarin::ui {

namespace {

// The index counts from 0 and must lie within ScalarParameterNames.
QString ParameterName(int index) {
    return QLatin1String(ScalarParameterNames[static_cast<std::size_t>(index)]);
}

// HistoryTimeline::Show leaves out the same two kinds, so each row of the list has its mark on the
// timeline; change both together.
bool Listed(const history::Event& event) {
    return !std::holds_alternative<history::StepsEvent>(event.body) &&
           !std::holds_alternative<history::KeyframeEvent>(event.body);
}

}  // namespace

// The visitor picks its text by the event's type at compile time, for example "Step 120: taon 3
// removed" for a TaonEvent whose present is 0. A new kind of event that is to be listed needs its
// own branch, or its row ends after the colon.
QString DescribeEvent(const history::Event& event, char separator) {
    const QString step = QStringLiteral("Step %1: ").arg(event.step);
    return step +
           std::visit(
               [separator](const auto& body) -> QString {
                   using Body = std::decay_t<decltype(body)>;
                   if constexpr (std::is_same_v<Body, history::BaseEvent>) {
                       return QStringLiteral("a new scene");
                   } else if constexpr (std::is_same_v<Body, history::ParameterEvent>) {
                       return QStringLiteral("%1 set to %2")
                           .arg(ParameterName(body.index),
                                QString::fromStdString(text::FormatGeneral(body.value, separator)));
                   } else if constexpr (std::is_same_v<Body, history::TaonEvent>) {
                       return body.present != 0 ? QStringLiteral("taon %1 set").arg(body.slot)
                                                : QStringLiteral("taon %1 removed").arg(body.slot);
                   } else if constexpr (std::is_same_v<Body, history::ZeroVelocitiesEvent>) {
                       return QStringLiteral("velocities zeroed");
                   } else {
                       // Steps and keyframes are no changes: the list leaves them out.
                       return {};
                   }
               },
               event.body);
}

HistoryWindow::HistoryWindow(SessionRecording& recording, char decimalSeparator, QWidget* parent)
    : QDialog(parent), recording_(recording), separator_(decimalSeparator) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("History"));
    setModal(false);
    position_ = new QLabel(this);
    position_->setObjectName(QStringLiteral("HistoryPosition"));
    timeline_ = new HistoryTimeline(this);
    changes_ = new QListWidget(this);
    changes_->setObjectName(QStringLiteral("HistoryChanges"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(position_);
    layout->addWidget(timeline_);
    layout->addWidget(new QLabel(QStringLiteral("Changes:"), this));
    layout->addWidget(changes_, 1);
    resize(460, 300);

    connect(timeline_, &HistoryTimeline::PointChosen, this,
            [this](const HistoryPoint& point) { emit StepChosen(point); });
    // The two roles are those FillChanges stores: the segment first, then the step.
    connect(changes_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        emit StepChosen({static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong()),
                         item->data(Qt::UserRole + 1).toLongLong()});
    });
    // A hidden window can skip this, because Refresh reads the whole history again rather than
    // adding to what it showed.
    connect(&recording_, &SessionRecording::Changed, this, [this] {
        if (isVisible()) {
            Refresh();
        }
    });
    refreshTimer_.setInterval(RefreshMilliseconds);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { Refresh(); });
}

void HistoryWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first tick comes a full interval after the window is shown; until then it shows what the
    // last Refresh left.
    refreshTimer_.start();
}

void HistoryWindow::hideEvent(QHideEvent* event) {
    refreshTimer_.stop();
    QDialog::hideEvent(event);
}

void HistoryWindow::Refresh() {
    // Segments() flushes the recorder, so the events read next include the steps it still held.
    // The current point is worked out from these same segments, so its index fits them.
    const std::vector<history::Segment> segments = recording_.Segments();
    const std::vector<history::Event>& events = recording_.History().events();
    const HistoryPoint current = recording_.Current(segments);
    timeline_->Show(segments, events, current);
    if (segments.empty()) {
        position_->setText(QStringLiteral("No history: the figure is shown."));
    } else {
        const history::Segment& shown = segments[current.segment];
        QString text = QStringLiteral("Step %1 of %2").arg(current.step).arg(shown.lastStep);
        // Segments count from 0 and scenes from 1: point {1, 120} of three segments, the second
        // ending at 500, reads "Step 120 of 500, scene 2 of 3".
        if (segments.size() > 1) {
            text +=
                QStringLiteral(", scene %1 of %2").arg(current.segment + 1).arg(segments.size());
        }
        if (recording_.ShownEarlier()) {
            text += QStringLiteral(" (an earlier step)");
        }
        position_->setText(text);
    }
    FillChanges(events, segments, current);
}

void HistoryWindow::FillChanges(const std::vector<history::Event>& events,
                                const std::vector<history::Segment>& segments,
                                const HistoryPoint& current) {
    // Rebuilt when the events change in number (steps join the last steps event, so a run
    // rebuilds it once a keyframe interval at most).
    if (events.size() == listedEvents_ && current == listedAt_) {
        return;
    }
    listedEvents_ = events.size();
    listedAt_ = current;
    changes_->clear();
    for (std::size_t s = 0; s < segments.size(); ++s) {
        // A segment covers the events from first up to, but not including, end.
        for (std::size_t n = segments[s].first; n < segments[s].end; ++n) {
            if (!Listed(events[n])) {
                continue;
            }
            // Constructed with the list as its parent, the item is appended to it and owned by it;
            // clear() above deletes the old ones.
            auto* item = new QListWidgetItem(DescribeEvent(events[n], separator_), changes_);
            item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(s));
            item->setData(Qt::UserRole + 1, QVariant::fromValue<qlonglong>(events[n].step));
        }
    }
}

}  // namespace kelvarin::ui
