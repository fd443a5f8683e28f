// The about box shows the project's version and licence, the same that --version prints.

#include <QLabel>
#include <QTest>

#include "ui/main/help_window.h"

// Q_OBJECT in a source file needs the .moc file included at the end; QTest finds the private slot
// through it.
class AboutBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void showsTheProjectsVersionAndLicence();
};

void AboutBoxTest::showsTheProjectsVersionAndLicence() {
    kelvarin::ui::AboutBox about;
    // A missing label gives a text that names it, so the comparison fails readably instead of
    // following a null pointer.
    const auto text = [&](const char* name) {
        auto* label = about.findChild<QLabel*>(QString::fromLatin1(name));
        return label == nullptr ? QStringLiteral("<no label %1>").arg(name) : label->text();
    };
    QCOMPARE(text("ProductName"), QStringLiteral("Kelvarin"));
    QCOMPARE(text("Version"), QStringLiteral("Version " KELVARIN_VERSION));
    QCOMPARE(text("Licence"), QStringLiteral("Licence: GPL-3.0-or-later"));
    // Ties the build's licence macro to the text expected in the box above.
    QCOMPARE(QStringLiteral(KELVARIN_LICENSE), QStringLiteral("GPL-3.0-or-later"));

    // The licence line sits inside the panel, below the other labels, whole.
    auto* panel = about.findChild<QWidget*>(QStringLiteral("Panel1"));
    auto* licence = about.findChild<QLabel*>(QStringLiteral("Licence"));
    auto* software = about.findChild<QLabel*>(QStringLiteral("Software"));
    QVERIFY(panel != nullptr && licence != nullptr && software != nullptr);
    QVERIFY(panel->rect().contains(licence->geometry()));
    // Geometry is relative to the parent widget, so the comparison counts on both labels sharing
    // one.
    QVERIFY(licence->geometry().top() >= software->geometry().bottom());
    // Measured in the label's own font; a wider text would be cut off.
    QVERIFY(licence->fontMetrics().horizontalAdvance(licence->text()) <= licence->width());
}

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
