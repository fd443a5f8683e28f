#pragma once

// Window tests that place windows side by side run on a screen of 1280 × 1024: offscreen, a
// screen of that size made for them; under X the server's (run_under_x.sh makes it that size).

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTest>
#include <filesystem>
#include <string>

namespace kelvarin::testing {

template <typename Test>
int RunOnAWideScreen(int argc, char** argv) {
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() /
        ("kelvarin-screen-" + std::to_string(QCoreApplication::applicationPid()) + ".json");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform.startsWith("offscreen")) {
        QFile file(QString::fromStdString(config.string()));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280,
                "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0) {
            return 1;
        }
        file.close();
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" + QByteArray::fromStdString(config.string()));
    }
    QApplication application(argc, argv);
    Test test;
    const int result = QTest::qExec(&test, argc, argv);
    std::filesystem::remove(config);
    return result;
}

}  // namespace kelvarin::testing
