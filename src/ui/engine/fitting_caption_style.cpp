/*
 * Takes over the label of a text-only tool button when its caption overflows one line, and leaves
 * all other drawing to the base style. The font comes from a search downward through pixel sizes,
 * measured with the same wrap flags the painting uses, so measured and drawn lines agree.
 */
#include "ui/engine/fitting_caption_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionToolButton>

namespace kelvarin::ui {

namespace {

constexpr int WrappedFlags = Qt::AlignCenter | Qt::TextWordWrap;

bool FitsOnOneLine(const QFont& font, const QString& text, QSize area) {
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(text) <= area.width() && metrics.height() <= area.height();
}

bool FitsWrapped(const QFont& font, const QString& text, QSize area) {
    const QFontMetrics metrics(font);
    // Each word must fit on its line: word wrap would otherwise break inside it.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > area.width()) {
            return false;
        }
    }
    // The returned rectangle can grow beyond the area passed in, which is how too many lines show
    // up here.
    const QRect needed = metrics.boundingRect(QRect(QPoint(0, 0), area), WrappedFlags, text);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

}  // namespace

QFont FittingCaptionStyle::FittingFont(const QFont& font, const QString& text, QSize area) {
    if (FitsOnOneLine(font, text, area)) {
        return font;
    }
    QFont fitted = font;
    // pixelSize() is -1 for a font set in points, so the line height serves as the starting size.
    const int largest = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    for (int size = largest; size > SmallestPixelSize; --size) {
        fitted.setPixelSize(size);
        if (FitsWrapped(fitted, text, area)) {
            return fitted;
        }
    }
    // Reached without measuring: from 9 pixels the loop tries 9, 8 and 7, then 6 is taken even if
    // the text overflows.
    fitted.setPixelSize(SmallestPixelSize);
    return fitted;
}

void FittingCaptionStyle::drawControl(ControlElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    // The null test must precede every use of button.
    if (element != CE_ToolButtonLabel || button == nullptr || button->text.isEmpty() ||
        !button->icon.isNull() || FitsOnOneLine(button->font, button->text, button->rect.size())) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setFont(FittingFont(button->font, button->text, button->rect.size()));
    const QPalette::ColorGroup group =
        button->state & State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(button->palette.color(group, QPalette::ButtonText));
    painter->drawText(button->rect, WrappedFlags, button->text);
    painter->restore();
}

}  // namespace kelvarin::ui
