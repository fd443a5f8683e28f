// A scene's picture from Python, as the window's view shows it, drawn by kelvarin._render.
#include <cstring>
#include <string>
#include <vector>

#include "drawing.h"
#include "pictures.h"
#include "scene.h"

namespace kelvarin::bindings {

// The scene's picture as the window's view shows it, as rows of RGB bytes.
py::array_t<std::uint8_t> PyScene::Render(py::handle width, py::handle height, py::handle view) {
    const PictureRequest request = PictureRequestOf(width, height, view);
    const DrawingApi& drawing = Drawing();
    std::vector<unsigned char> rgb;
    {
        Idle idle(*this);
        ThrowDrawingError(
            drawing.renderRgb(state_, request.width, request.height, request.angles, rgb));
    }
    py::array_t<std::uint8_t> pixels(std::vector<py::ssize_t>{request.height, request.width, 3});
    std::memcpy(pixels.mutable_data(), rgb.data(), rgb.size());
    return pixels;
}

py::bytes PyScene::RenderPng(py::handle width, py::handle height, py::handle view) {
    const PictureRequest request = PictureRequestOf(width, height, view);
    const DrawingApi& drawing = Drawing();
    std::string png;
    {
        Idle idle(*this);
        ThrowDrawingError(
            drawing.renderPng(state_, request.width, request.height, request.angles, png));
    }
    return py::bytes(png);
}

}  // namespace kelvarin::bindings
