// A scene's picture from Python, as the window's view shows it.
#include "scene.h"

#include <cstring>

#include "pictures.h"
#include "render/render.h"

namespace kelvarin::bindings {

// The scene's picture as the window's view shows it, as rows of RGB bytes.
py::array_t<std::uint8_t> PyScene::Render(py::handle width, py::handle height, py::handle view) {
    const QImage image = Picture(width, height, view);
    const QByteArray rgb = kelvarin::render::RgbBytes(image);
    py::array_t<std::uint8_t> pixels(std::vector<py::ssize_t>{image.height(), image.width(), 3});
    std::memcpy(pixels.mutable_data(), rgb.constData(), static_cast<std::size_t>(rgb.size()));
    return pixels;
}

py::bytes PyScene::RenderPng(py::handle width, py::handle height, py::handle view) {
    const QByteArray png = kelvarin::render::EncodePng(Picture(width, height, view));
    return py::bytes(png.constData(), static_cast<std::size_t>(png.size()));
}

// The scene's picture in the view given; the size and view are checked first.
QImage PyScene::Picture(py::handle width, py::handle height, py::handle view) {
    const PictureRequest request = PictureRequestOf(width, height, view);
    kelvarin::view::ViewState state = render::StartView(request.size, request.angles);
    render::RenderOptions options;
    options.size = request.size;
    Idle idle(*this);
    return render::Render(state_, state, options);
}

}  // namespace kelvarin::bindings
