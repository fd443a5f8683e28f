// The help pages describe every command of the main window's menu and every option of the batch
// runner, in all three languages. The captions come from the menu of a real main window and the
// options from the runner's own --help, so a new command or option fails here until the pages
// describe it.

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "storage/xyz_trajectory.h"
#include "ui/main/help_window.h"
#include "window_fixture.h"

using kelvarin::testing::WindowFixture;

namespace {

// The caption as the menu shows it: without the '&' that marks the mnemonic ("&&" is a '&').
QString Caption(const QAction* action) {
    QString text = action->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Every item of the menu and of its submenus (a submenu's own caption included), hidden menus
// too: their commands work through their shortcuts.
void CollectItems(const QMenu* menu, QStringList& captions) {
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        captions << Caption(action);
        if (action->menu() != nullptr) {
            CollectItems(action->menu(), captions);
        }
    }
}

// The texts a page sets in bold (its headings too), each whole and, for a menu path such as
// "View ▸ Show Images ▸ Taons", each step of the path: where a page names a command.
QSet<QString> BoldNames(const QTextDocument& page) {
    QSet<QString> names;
    auto add = [&names](const QString& run) {
        names.insert(run.trimmed());
        for (const QString& step : run.split(QChar(0x25B8))) {  // ▸
            names.insert(step.trimmed());
        }
    };
    for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
        QString run;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().fontWeight() >= QFont::Bold) {
                run += fragment.fragment().text();
            } else if (!run.isEmpty()) {
                add(run);
                run.clear();
            }
        }
        if (!run.isEmpty()) {
            add(run);
        }
    }
    return names;
}

// The runner's options, as its help for "run" and "render" lists them.
QStringList RunnerOptions() {
    QString help;
    for (const QString& command : {QStringLiteral("run"), QStringLiteral("render")}) {
        QProcess runner;
        runner.start(QStringLiteral(KELVARIN_CLI), {command, QStringLiteral("--help")});
        if (!runner.waitForFinished(20000) || runner.exitCode() != 0) {
            return {};
        }
        help += QString::fromUtf8(runner.readAllStandardOutput());
    }
    QStringList options;
    const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*"));
    for (const QRegularExpressionMatch& match : option.globalMatch(help)) {
        if (!options.contains(match.captured())) {
            options << match.captured();
        }
    }
    return options;
}

}  // namespace

class HelpPagesTest : public QObject {
    Q_OBJECT

  private slots:
    void everyPageNamesEveryMenuCommandAndRunnerOption();
    void trajectoryParagraphDescribesTheWritersColumns();
};

void HelpPagesTest::everyPageNamesEveryMenuCommandAndRunnerOption() {
    WindowFixture w;
    auto& form = w.Open();
    QStringList captions;
    for (const QAction* top : form.menuBar()->actions()) {
        QVERIFY(top->menu() != nullptr);
        CollectItems(top->menu(), captions);
    }
    // The commands the pages must cover include the newest ones, so the menu was read whole.
    QVERIFY(captions.contains(Caption(form.menu().RecordTrajectory)));
    QVERIFY(captions.contains(Caption(form.menu().ExportImage)));

    const QStringList options = RunnerOptions();
    QVERIFY2(options.contains(QStringLiteral("--steps")), "kelvarin-cli run --help failed");
    QVERIFY(options.contains(QStringLiteral("--threads")));
    QVERIFY(options.contains(QStringLiteral("--view")));

    // Every gap of every page is listed at once, so one run shows all that the pages lack.
    QStringList gaps;
    for (QAction* help : {form.menu().Help1, form.menu().RusHelp, form.menu().PolHelp}) {
        help->trigger();
        auto* browser = form.findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
        QVERIFY(browser != nullptr);
        const QString page = browser->source().fileName();
        QVERIFY2(page.endsWith(QStringLiteral(".html")), qPrintable(Caption(help)));
        const QTextDocument& document = *browser->document();

        const QSet<QString> named = BoldNames(document);
        for (const QString& caption : captions) {
            if (!named.contains(caption)) {
                gaps << page + QStringLiteral(" does not name the command ") + caption;
            }
        }
        const QString text = document.toPlainText();
        for (const QString& option : options) {
            const QRegularExpression word(QStringLiteral("(?<![\\w-])") +
                                          QRegularExpression::escape(option) +
                                          QStringLiteral("(?![\\w-])"));
            if (!text.contains(word)) {
                gaps << page + QStringLiteral(" does not describe the runner's ") + option;
            }
        }
    }
    QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join(QLatin1Char('\n'))));
    QVERIFY(w.dialogs.errors.isEmpty());
}

void HelpPagesTest::trajectoryParagraphDescribesTheWritersColumns() {
    // The columns as the writer declares them: name:type:count after "Properties=".
    const QString header = QString::fromLatin1(kelvarin::storage::XyzProperties);
    QVERIFY(header.startsWith(QStringLiteral("Properties=")));
    const QStringList fields = header.mid(QStringLiteral("Properties=").size()).split(':');
    QCOMPARE(fields.size() % 3, 0);
    QStringList columns;
    for (qsizetype n = 0; n < fields.size(); n += 3) {
        columns << fields[n];
    }
    QVERIFY(columns.contains(QStringLiteral("momenta")));
    QVERIFY(columns.contains(QStringLiteral("slot")));

    for (const char* page : {"HlpArtUk", "HlpArtRu", "HlpArtPl"}) {
        const QString path = kelvarin::ui::HelpWindow::FindPage(QString::fromLatin1(page));
        QVERIFY2(!path.isEmpty(), page);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // The one paragraph that shows the header line.
        const QRegularExpression paragraph(
            QStringLiteral("<p>((?:(?!</p>).)*Properties=(?:(?!</p>).)*)</p>"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = paragraph.match(html);
        QVERIFY2(match.hasMatch(), page);
        const QString text = match.captured(1);
        QVERIFY2(!paragraph.match(html, match.capturedEnd()).hasMatch(), page);

        QStringList wrong;
        if (!text.contains(QStringLiteral("<code>") + header +
                           QStringLiteral(" Step=… Time=…</code>"))) {
            wrong << QStringLiteral("the header line");
        }
        for (const QString& column : columns) {
            if (!text.contains(QStringLiteral("<code>%1</code>").arg(column))) {
                wrong << QStringLiteral("the column ") + column;
            }
        }
        // Every taon's species is X; the group has its own column, not a species of its own.
        if (!text.contains(QStringLiteral("<code>X</code>"))) {
            wrong << QStringLiteral("the species X");
        }
        const QRegularExpression oldSpecies(QStringLiteral("\\bG[123]\\b"));
        if (text.contains(oldSpecies)) {
            wrong << QStringLiteral("species G1, G2, G3");
        }
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QString::fromLatin1(page) + QStringLiteral(": ") + wrong.join(", ")));
    }
}

QTEST_MAIN(HelpPagesTest)
#include "help_pages_test.moc"
