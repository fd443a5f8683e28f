#pragma once

#include <QImage>
#include <QWidget>

namespace kelvarin::ui {

/// The view area above the bottom panel. The program draws into its image; painting only copies
/// the image to the screen.
class ViewCanvas : public QWidget {
    Q_OBJECT

  public:
    explicit ViewCanvas(QWidget* parent = nullptr);

    /// The picture, always the size of the widget.
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

    /// Shows what has been drawn into the image.
    void Present() { update(); }

  signals:
    void Resized();
    void MousePressed(Qt::MouseButton button, QPoint position);
    void MouseReleased(Qt::MouseButton button, QPoint position);
    /// The wheel turned by whole notches: positive away from the user.
    void WheelTurned(int notches);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QImage image_;
    /// Wheel turning short of a whole notch, as fine-grained wheels and touchpads report it.
    int wheelRest_ = 0;
};

}  // namespace kelvarin::ui
