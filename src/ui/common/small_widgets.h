#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

namespace kelvarin::ui {

/// A filled circle of one colour, such as the run lights.
class CircleShape : public QWidget {
    Q_OBJECT

  public:
    explicit CircleShape(QColor colour, QWidget* parent = nullptr);

    QColor Colour() const { return colour_; }
    void SetColour(QColor colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_;
};

/// A label that reports double clicks.
class ClickableLabel : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;

  signals:
    void DoubleClicked();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace kelvarin::ui
