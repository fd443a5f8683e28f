#pragma once

#include <QProxyStyle>

namespace kelvarin::ui {

/// Draws a tool button's caption that is too wide for the button word by word on lines of
/// their own, in the largest size of the button's font that fits, so a small button with a
/// long caption keeps its size and its caption stays readable. A caption that fits is drawn as
/// the application's style draws it. The button's text stays what it is.
class FittingCaptionStyle : public QProxyStyle {
    Q_OBJECT

  public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    /// The font in which `text` fits `area` with its words on lines of their own: `font` itself
    /// when the text fits on one line, otherwise the largest pixel size from the font's down to
    /// SmallestPixelSize that fits, or that smallest size.
    static QFont FittingFont(const QFont& font, const QString& text, QSize area);

    static constexpr int SmallestPixelSize = 6;
};

}  // namespace kelvarin::ui
