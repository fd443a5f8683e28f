// A scene's files and records from Python: load, save, the record's bytes, pickling.
#include "scene.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/errors.h"
#include "numbers.h"
#include "python_errors.h"
#include "storage/file_io.h"

namespace kelvarin::bindings {

// Turns record bytes into scenes and back, by way of disk files, Python bytes or a pickle tuple.
// Incoming bytes fill record_ and are unpacked into state_; on the way out state_ is packed over
// that same record_, which is how its reserved bytes survive. Pickling and the hash build on
// FromRecord and RecordBytes, so they share one format and one size check.
PyScene PyScene::Load(py::handle name) {
    const std::string path = PathOf(name);
    RefuseIfNoSceneFile(path);
    PyScene scene;
    try {
        scene.record_ = storage::ReadSceneFile(path);
    } catch (const kelvarin::FileError& error) {
        RaiseFileError(error, path);
    }
    storage::UnpackSceneRecord(scene.record_, scene.state_);
    scene.file_ = OwnFile(path);
    return scene;
}

PyScene PyScene::FromRecord(const py::bytes& data) {
    const std::string bytes = data;
    // The copy below trusts this check: a longer input would overrun record_, and a shorter one
    // would leave zeros at its end.
    if (bytes.size() != storage::SceneRecordSize) {
        throw py::value_error("a scene record has " + std::to_string(storage::SceneRecordSize) +
                              " bytes, not " + std::to_string(bytes.size()));
    }
    PyScene scene;
    std::memcpy(scene.record_.data(), bytes.data(), bytes.size());
    storage::UnpackSceneRecord(scene.record_, scene.state_);
    return scene;
}

void PyScene::Save(py::handle name) {
    const std::string path = PathOf(name);
    Idle idle(*this);
    try {
        storage::WriteSceneFile(path, state_, record_);
    } catch (const kelvarin::FileError& error) {
        RaiseFileError(error, path);
    }
    // Set after the write, so a failed save keeps the earlier name. Advance checks its recordings
    // against this file.
    file_ = OwnFile(path);
}

py::object PyScene::File() const {
    return file_ ? py::object(py::str(*file_)) : py::object(py::none());
}

py::bytes PyScene::RecordBytes() {
    Idle idle(*this);
    // Packs into the member itself, so even this read changes the scene and needs the Idle.
    storage::PackSceneRecord(state_, record_);
    return py::bytes(reinterpret_cast<const char*>(record_.data()), record_.size());
}

std::string PyScene::Sha256() {
    py::bytes record = RecordBytes();
    return py::module_::import("hashlib")
        .attr("sha256")(record)
        .attr("hexdigest")()
        .cast<std::string>();
}

py::tuple PyScene::State() {
    // RecordBytes and Time each take their own Idle, so holding one here would make them throw.
    // The file is left out: an unpickled scene has none.
    return py::make_tuple(RecordBytes(), stepCount_, Time());
}

PyScene PyScene::FromState(const py::tuple& state) {
    if (state.size() != 3) {
        throw py::value_error("a pickled scene is (record, step count, time)");
    }
    PyScene scene = FromRecord(state[0].cast<py::bytes>());
    scene.stepCount_ = state[1].cast<long long>();
    scene.time_ = ToExtended(state[2], "time");
    return scene;
}

// A folder, or a file too short to hold a scene, said as what it is; the core's read says
// the rest (missing, not readable).
void PyScene::RefuseIfNoSceneFile(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        return;
    }
    if (std::filesystem::is_directory(status)) {
        PyErr_SetObject(PyExc_IsADirectoryError,
                        py::make_tuple(EISDIR, "is a folder, not a scene file", path).ptr());
        throw py::error_already_set();
    }
    // The size test below is only for regular files; a pipe or device goes on to the read.
    if (!std::filesystem::is_regular_file(status)) {
        return;
    }
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size < storage::SceneRecordSize) {
        py::object type = py::module_::import("kelvarin._errors").attr("NotASceneFile");
        PyErr_SetObject(type.ptr(), type(path, size, storage::SceneRecordSize).ptr());
        throw py::error_already_set();
    }
}

// Absolute, so a later change of the working folder does not change which file it is.
std::string PyScene::OwnFile(const std::string& path) {
    std::error_code error;
    // Normalising works on the text alone, without following links: "../b.dat" from /data/runs
    // gives /data/b.dat. If no absolute path can be made, the path is kept as given.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace kelvarin::bindings
