#pragma once

// A main window on the offscreen platform with its own start file folder and scripted dialogs.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "scripted_dialogs.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "support/test_support.h"
#include "ui/editor/edit_dlg.h"
#include "ui/main/main_form.h"
#include "ui/main/main_form_controls.h"
#include "ui/main/session.h"
#include "ui/view/view_canvas.h"

namespace kelvarin::testing {

class WindowFixture {
  public:
    /// A fresh configuration folder; the start file is whatever `prepare` leaves in it.
    explicit WindowFixture(char decimalSeparator = '.') : separator_(decimalSeparator) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.File("config")));
    }

    std::string StartFilePath() const { return storage::DefaultStartFilePath(); }

    void WriteStartFile(const std::string& content) {
        std::filesystem::create_directories(folder.File("config/kelvarin"));
        const std::vector<unsigned char> bytes(content.begin(), content.end());
        WriteBytes(StartFilePath(), bytes);
    }

    std::string WriteScene(const std::string& name, const Scene& state) {
        storage::SceneRecord record{};
        storage::WriteSceneFile(folder.File(name), state, record);
        return folder.File(name);
    }

    /// Creates and shows the window; start-up runs here.
    ui::MainForm& Open() {
        session = std::make_unique<ui::Session>(StartFilePath(), separator_);
        form = std::make_unique<ui::MainForm>(*session, dialogs);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) {
            qWarning("window not exposed");
        }
        return *form;
    }

    template <typename Widget = QWidget>
    Widget* Find(const char* name) {
        return form->findChild<Widget*>(QString::fromLatin1(name));
    }

    const Scene& State() const { return session->State(); }
    /// The scene, for a test to arrange without a notice, as a file or an earlier step would
    /// have left it.
    Scene& ArrangeState() { return session->ChangeState({}); }

    TemporaryFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<ui::Session> session;
    std::unique_ptr<ui::MainForm> form;

  private:
    char separator_;
};

/// Opens the editor with File > New; `edit` runs while it is open, and the editor's result when
/// `edit` returns is the result New gets.
inline void UseEditor(WindowFixture& w, const std::function<void(ui::EditDlg&)>& edit) {
    w.dialogs.onModal = [&](QDialog& dialog) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) {
            qWarning("editor not exposed");
        }
        edit(static_cast<ui::EditDlg&>(dialog));
        const int result = dialog.result();
        dialog.hide();
        return result;
    };
    w.form->menu().New1->trigger();
    w.dialogs.onModal = nullptr;
}

/// The easy square's parameters in every group and DT 0.001: a scene that runs.
inline Scene RunnableScene() {
    Scene s;
    s.DT = 0.001L;
    SetAllGroups(s, SquareParameters());
    return s;
}

/// Three taons of one parameter set, close enough to pull on each other hard, all moving.
inline Scene MovingScene() {
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0.1L, 0, 0, 0, 0.4L, 0);
    PlaceTaon(scene, 60, -0.1L, 0.05L, 0, 0, -0.4L, 0.1L);
    PlaceTaon(scene, 90, 0, 0.2L, 0.1L, 0.2L, 0, 0);
    return scene;
}

/// The window, started on `scene` as its start file names it.
inline ui::MainForm& OpenWith(WindowFixture& w, const Scene& scene) {
    w.WriteStartFile(w.WriteScene("scene.kvrn", scene));
    return w.Open();
}

/// The window's command of that name, as its menu item or its key gives it.
inline void Trigger(WindowFixture& w, const char* action) {
    w.form->findChild<QAction*>(QString::fromLatin1(action))->trigger();
}

/// The main window active again, as closing a real dialog leaves it, so its keys and focus work.
inline void ActivateWindow(WindowFixture& w) {
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
}

/// Keys pressed in the window with the focus on the view, where no box takes them.
inline void PressInWindow(WindowFixture& w, QKeyCombination key) {
    ActivateWindow(w);
    w.form->controls().View->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w.form->controls().View, key.key(), key.keyboardModifiers());
    QCoreApplication::processEvents();
}

/// The scene packed into a record of zero bytes, as a scene file would hold it.
inline storage::SceneRecord RecordOf(const Scene& scene) {
    storage::SceneRecord record{};
    storage::PackSceneRecord(scene, record);
    return record;
}

/// Types `text` into a parameter box in place of what it holds; with `leave`, the focus then
/// moves on and commits it.
inline void TypeIntoBox(WindowFixture& w, const char* name, const char* text, bool leave = true) {
    ActivateWindow(w);
    auto* box = w.Find<QLineEdit>(name);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    if (leave) {
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
}

}  // namespace kelvarin::testing
