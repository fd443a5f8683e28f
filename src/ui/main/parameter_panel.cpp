#include "ui/main/parameter_panel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <utility>

#include "engine/errors.h"
#include "text/number_key_filter.h"
#include "text/number_text.h"
#include "ui/common/edit_boxes.h"
#include "ui/common/user_dialogs.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

namespace {

// Filters typed characters of any number box it watches.
class NumberKeyFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::KeyPress &&
               !NumberBoxAcceptsKey(*static_cast<QKeyEvent*>(event));
    }
};

}  // namespace

bool NumberBoxAcceptsKey(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return true;
    }
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // The box inserts nothing for them and passes them on to its window: in a dialog
            // they press the default button and Cancel.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
            return true;
        default:
            break;
    }
    const QString typed = event.text();
    if (typed.isEmpty() || typed.at(0) == QChar(0x7F)) {
        return true;  // not a character: arrows, Home, End and the like
    }
    return text::FilterNumberKey(typed.at(0).unicode()) != text::EscapeKey;
}

void InstallNumberKeyFilter(QLineEdit* box) {
    box->installEventFilter(new NumberKeyFilter(box));
}

ParameterPanel::ParameterPanel(const std::array<QLineEdit*, 19>& boxes, Session& session,
                               UserDialogs& dialogs, QObject* parent)
    : QObject(parent), boxes_(boxes), session_(session), dialogs_(dialogs) {
    for (QLineEdit* box : boxes_) {
        InstallNumberKeyFilter(box);
        box->installEventFilter(this);
        // A 25-pixel box shows the start of a value; its tooltip shows all of it.
        box->setToolTip(box->text());
        connect(box, &QLineEdit::textChanged, box,
                [box](const QString& text) { box->setToolTip(text); });
    }
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusMoved(now); });
}

void ParameterPanel::ShowParameters() {
    const auto parameters = ScalarParameters(session_.State());
    for (std::size_t n = 0; n < boxes_.size(); ++n) {
        const QString shown = QString::fromStdString(
            text::FormatGeneral(*parameters[n], session_.DecimalSeparator()));
        // A box that already shows its value is left alone, with the cursor where the user put it.
        if (boxes_[n]->text() != shown || boxes_[n]->isModified()) {
            boxes_[n]->setText(shown);
        }
    }
}

bool ParameterPanel::TakeOverBox(QLineEdit* box) {
    const int index = IndexOf(box);
    if (index < 0 || !box->isModified()) {
        return false;
    }
    const Extended value = text::ParseFloat(box->text().toStdString(), session_.DecimalSeparator());
    const auto at = static_cast<std::size_t>(index);
    const bool changed = !SameBits(*ScalarParameters(session_.State())[at], value);
    if (changed) {
        CopyBits(value, *ScalarParameters(session_.ChangeState(Change::Parameters))[at]);
    }
    box->setModified(false);
    return changed;
}

void ParameterPanel::CommitParameter(QLineEdit* box) {
    TakeOverBox(box);
}

void ParameterPanel::CommitEdits() {
    // The command announces once every edited box is taken over: showing the parameters
    // rewrites every box, which must not happen to one still waiting for its turn.
    for (QLineEdit* box : boxes_) {
        try {
            TakeOverBox(box);
        } catch (const ConversionError&) {
            // What was taken over before stays, and is announced with the failure. The command's
            // guard shows the message; a report still due from leaving the box would only repeat
            // it.
            if (failedLeave_ == box) {
                failedLeave_ = nullptr;
            }
            QMetaObject::invokeMethod(
                box, [box] { ReturnFocusTo(box); }, Qt::QueuedConnection);
            throw;
        }
    }
}

bool ParameterPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        auto* box = static_cast<QLineEdit*>(watched);
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) {
            // A menu only borrows the focus: the box is left once the focus goes on from the
            // menu to another control, and not at all when it comes back.
            leftForMenu_ = box;
        } else if (reason != Qt::ActiveWindowFocusReason) {
            // Leaving for another control commits; switching windows does not.
            LeaveBox(box);
        }
    }
    return false;
}

void ParameterPanel::FocusMoved(QWidget* now) {
    if (leftForMenu_ == nullptr || now == nullptr || qobject_cast<QMenu*>(now) != nullptr ||
        qobject_cast<QMenuBar*>(now) != nullptr) {
        return;
    }
    QLineEdit* box = std::exchange(leftForMenu_, nullptr);
    if (now != box) {
        LeaveBox(box);
    }
}

void ParameterPanel::LeaveBox(QLineEdit* box) {
    try {
        // A command of its own, announced at once: the click that moved the focus comes next.
        Session::ScopedChange change(session_);
        CommitParameter(box);
        change.End();
    } catch (const std::exception& error) {
        // The value is needed at once, by a click that moved the focus, but the message and the
        // return of the focus wait until the focus has settled.
        failedLeave_ = box;
        failedLeaveMessage_ = QString::fromUtf8(error.what());
        QMetaObject::invokeMethod(
            this, [this, box] { ReportFailedLeave(box); }, Qt::QueuedConnection);
    }
}

void ParameterPanel::ReportFailedLeave(QLineEdit* box) {
    if (failedLeave_ != box) {
        return;
    }
    failedLeave_ = nullptr;
    dialogs_.ShowError(failedLeaveMessage_);
    ReturnFocusTo(box);
}

int ParameterPanel::IndexOf(const QObject* box) const {
    for (std::size_t n = 0; n < boxes_.size(); ++n) {
        if (boxes_[n] == box) {
            return static_cast<int>(n);
        }
    }
    return -1;
}

}  // namespace kelvarin::ui
