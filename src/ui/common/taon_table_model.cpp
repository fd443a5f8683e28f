#include "ui/common/taon_table_model.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "text/number_text.h"

namespace kelvarin::ui {

namespace {

/// The most digits a number shortened to fit can keep: with all fifteen it is not shortened.
constexpr int MostShortenedDigits = 14;

/// The advances of the characters a number's text is made of, in one font: measuring a text as
/// their sum costs no text layout.
class NumberCharacterWidths {
  public:
    void Take(const QFont& font) {
        if (font == font_ && measured_) {
            return;
        }
        const QFontMetricsF metrics(font);
        for (const char c : std::string_view(Characters)) {
            widths_[static_cast<unsigned char>(c)] = metrics.horizontalAdvance(QChar(c));
        }
        font_ = font;
        measured_ = true;
    }

    /// The width of a text of those characters; nothing for others.
    std::optional<qreal> Of(const std::string& text) const {
        qreal width = 0;
        for (const char c : text) {
            const qreal w = widths_[static_cast<unsigned char>(c)];
            if (w <= 0) {
                return std::nullopt;
            }
            width += w;
        }
        return width;
    }

    qreal Mark() const { return widths_['#']; }
    qreal NarrowestDigit() const {
        return *std::min_element(widths_.begin() + '0', widths_.begin() + '9' + 1);
    }

  private:
    static constexpr const char* Characters = "0123456789-+.,E#NAIF";
    QFont font_;
    bool measured_ = false;
    std::array<qreal, 128> widths_{};
};

class NumbersToFit : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto* model = qobject_cast<const TaonTableModel*>(index.model());
        if (model == nullptr || !model->HoldsNumber(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* widget = item.widget;
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        // The style draws the text inside its text rectangle less a margin on either side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const qreal room =
            style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).width() - 2 * margin;
        item.text =
            NumberTextToFit(model->Number(index), model->DecimalSeparator(), item.font, room);
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    }
};

}  // namespace

int TaonTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : MaxTaons;
}

int TaonTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

bool TaonTableModel::HoldsNumber(const QModelIndex& index) const {
    return index.isValid() && index.model() == this &&
           present_[static_cast<std::size_t>(index.row())];
}

Extended TaonTableModel::Number(const QModelIndex& index) const {
    return values_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
}

QString TaonTableModel::Cell(int slot, int column) const {
    const auto row = static_cast<std::size_t>(slot - 1);
    if (!present_[row]) {
        return {};
    }
    return QString::fromStdString(
        text::FormatGeneral(values_[row][static_cast<std::size_t>(column)], separator_));
}

QVariant TaonTableModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !HoldsNumber(index)) {
        return {};
    }
    return Cell(index.row() + 1, index.column());
}

QVariant TaonTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return QString::number(section + 1);
    }
    static const char* const positions[3] = {"X", "Y", "Z"};
    static const char* const velocities[3] = {"u(x)", "u(y)", "u(z)"};
    if (section < 0 || section > 2) {
        return {};
    }
    return QString::fromLatin1(velocities_ ? velocities[section] : positions[section]);
}

void TaonTableModel::Refresh(const Scene& s, bool velocities, char decimalSeparator) {
    velocities_ = velocities;
    separator_ = decimalSeparator;
    for (int i = 1; i <= MaxTaons; ++i) {
        const auto row = static_cast<std::size_t>(i - 1);
        present_[row] = s.IsPresent(i);
        values_[row] = velocities_ ? std::array<Extended, 3>{s.V[i], s.U[i], s.W[i]}
                                   : std::array<Extended, 3>{s.X[i], s.Y[i], s.Z[i]};
    }
    emit headerDataChanged(Qt::Horizontal, 0, 2);
    emit dataChanged(index(0, 0), index(MaxTaons - 1, 2), {Qt::DisplayRole, Qt::ToolTipRole});
}

QString NumberTextToFit(Extended value, char decimalSeparator, const QFont& font, qreal room) {
    // The tables paint one after the other in the one window thread, each in its own font.
    static NumberCharacterWidths widths;
    widths.Take(font);
    const QFontMetricsF metrics(font);
    // The sum of the advances rules a text out at once; the text as drawn decides, so a font that
    // kerns a pair of characters tighter or wider never gets a cut number.
    auto fits = [&](const std::string& text, const QString& shown) {
        const std::optional<qreal> estimate = widths.Of(text);
        if (estimate && *estimate > room + 1) {
            return false;
        }
        return metrics.horizontalAdvance(shown) <= room;
    };
    const std::string whole = text::FormatGeneral(value, decimalSeparator);
    if (fits(whole, QString::fromStdString(whole))) {
        return QString::fromStdString(whole);
    }
    // A text of n digits is at least n of the narrowest digit wide.
    const int most = std::min(MostShortenedDigits,
                              static_cast<int>(room / std::max<qreal>(widths.NarrowestDigit(), 1)));
    for (int digits = most; digits >= 1; --digits) {
        const std::string shortened = text::FormatShortened(value, decimalSeparator, digits);
        const QString shown = QString::fromStdString(shortened);
        if (fits(shortened, shown)) {
            return shown;
        }
    }
    // Part of a number would read as another number, and an empty cell as an empty slot: the
    // marks say that a number is there, and the tooltip tells it.
    const int marks = std::max(1, static_cast<int>(room / std::max<qreal>(widths.Mark(), 1)));
    return QString(marks, QChar('#'));
}

void ShowCellsClipped(QTableView* table) {
    table->setTextElideMode(Qt::ElideNone);
    table->setWordWrap(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

void ShowNumbersToFit(QTableView* table) {
    table->setItemDelegate(new NumbersToFit(table));
}

}  // namespace kelvarin::ui
