// Builds the main window's controls and menu at the places and with the looks the program has
// always had: a view area above a 182 pixel bottom panel.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "render/render.h"
#include "ui/common/small_widgets.h"
#include "ui/common/taon_table_model.h"
#include "ui/common/text_cursor_keys.h"
#include "ui/common/widget_helpers.h"
#include "ui/main/main_form_controls.h"
#include "ui/view/view_canvas.h"

namespace kelvarin::ui {

namespace {

constexpr int PanHeight = 182;
constexpr int Panel1Width = 243;
// The fewest rows of the view above the bottom panel: room to see and drag the picture.
constexpr int MinViewHeight = 100;

// Widgets differ in the palette roles they paint with: line edits use Base and Text, check boxes
// Window and WindowText. Setting both pairs makes one helper work for either kind. The palette is
// a copy, so nothing changes until setPalette hands it back.
void SetColours(QWidget* widget, QColor background, QColor text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at,
                  QColor colour = Qt::black, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    // The weight is set even when bold is false, because a label otherwise takes over its parent's
    // font, weight included.
    font.setBold(bold);
    label->setFont(font);
    // Must follow the font change, since the size is worked out from the text in the current font;
    // a bold text measured earlier would be cut off.
    label->adjustSize();
    return label;
}

// The turn and zoom pad: name, place, size, arrow caption, caption height, and what it does.
struct PadButton {
    const char* name;
    // Points to a field of MainFormControls, not to a button, so the loop in BuildPanel1 can store
    // each new button in the right field without naming it.
    QToolButton* MainFormControls::*member;
    QRect geometry;
    const char* caption;
    int fontHeight;
    const char* action;
};

// The buttons stand in three rows with tops at 83, 107 and 131; each is 22 high, which leaves a
// gap of 2 pixels. The 23 pixel wide buttons at 44 and 68 are 1 pixel apart. The arrow characters
// are read back with fromUtf8.
const PadButton PadButtons[] = {
    {"DaoBack", &MainFormControls::DaoBack, {4, 83, 37, 22}, "\u2B08", 19, "Zoom out"},
    {"DaoTeta",
     &MainFormControls::DaoTeta,
     {44, 83, 23, 22},
     "\u21E7",
     19,
     "Turn about the x axis (\u2212)"},
    {"DaoPsi",
     &MainFormControls::DaoPsi,
     {68, 83, 23, 22},
     "\u2B00",
     19,
     "Turn about the y axis (\u2212)"},
    {"DaoPhi",
     &MainFormControls::DaoPhi,
     {20, 107, 23, 22},
     "\u21E6",
     16,
     "Turn about the z axis (+)"},
    {"DaoStop", &MainFormControls::DaoStop, {44, 107, 23, 22}, "", 16, "Stop the spin"},
    {"DaoPhi1",
     &MainFormControls::DaoPhi1,
     {68, 107, 23, 22},
     "\u21E8",
     16,
     "Turn about the z axis (\u2212)"},
    {"DaoForvard", &MainFormControls::DaoForvard, {4, 131, 37, 22}, "\u2B0B", 19, "Zoom in"},
    {"DaoTeta1",
     &MainFormControls::DaoTeta1,
     {44, 131, 23, 22},
     "\u21E9",
     19,
     "Turn about the x axis (+)"},
    {"DaoPsi1",
     &MainFormControls::DaoPsi1,
     {68, 131, 23, 22},
     "\u2B03",
     19,
     "Turn about the y axis (+)"},
};

// The order is that of ParameterBoxes and has to stay so: the dt box first, then six names per
// group. The letters go from D to F, with no E.
const char* const ParameterBoxNames[19] = {"EditDT", "EditA1", "EditB1", "EditC1", "EditD1",
                                           "EditF1", "EditG1", "EditA2", "EditB2", "EditC2",
                                           "EditD2", "EditF2", "EditG2", "EditA3", "EditB3",
                                           "EditC3", "EditD3", "EditF3", "EditG3"};

void BuildParameterGrid(MainFormControls& c) {
    QWidget* panel = c.Panel1;
    c.ParameterBoxes[0] = MakeNamed<QLineEdit>(panel, ParameterBoxNames[0], {16, 32, 49, 23});
    c.ParameterBoxes[0]->setText(QStringLiteral("0"));
    c.DtLabel = MakeLabel(panel, "DtLabel", QStringLiteral("dt="), {0, 36}, Qt::black, true);
    // Wider than the room before the box, the label goes under the box, which hides its end.
    c.DtLabel->stackUnder(c.ParameterBoxes[0]);

    // Every group starts with the same six texts, one per row.
    const char* const designTexts[6] = {"1", "1", "2", "3", "4", "5"};
    const char* const rowLabels[6] = {"A1", "B1", "C1", "D1", "F1", "G1"};
    // Columns are 40 pixels apart and boxes 25 wide, which leaves 15 pixels for the digit label in
    // front of the next column.
    const int columnLeft[3] = {136, 176, 216};
    const QFont boxFont = ProgramFont(QStringLiteral("Times New Roman"), 13, false);
    // Label1 is the "Time:" label, so numbering starts at 2. The row labels become Label2 to
    // Label7, group 2 gets Label8 to Label13 and group 3 Label14 to Label19; the order of the
    // loops below decides these names.
    int labelNumber = 2;
    for (int group = 0; group < 3; ++group) {
        for (int row = 0; row < 6; ++row) {
            // Index 0 belongs to the dt box, hence the 1. Group 1, row 0 gives 7, which is EditA2,
            // and group 2, row 5 gives 18, the last box, EditG3.
            const int index = 1 + 6 * group + row;
            QLineEdit* box = MakeNamed<QLineEdit>(panel, ParameterBoxNames[index],
                                                  {columnLeft[group], 24 * row, 25, 23});
            box->setText(QString::fromLatin1(designTexts[row]));
            box->setFont(boxFont);
            // Groups count from 0 here but from 1 in GroupColor. The captions under the columns
            // use the same call, so a column and its caption match in colour.
            SetColours(box, render::GroupColor(group + 1), Qt::black);
            c.ParameterBoxes[static_cast<std::size_t>(index)] = box;
        }
    }
    for (int row = 0; row < 6; ++row) {
        // The name is kept in a variable so that the pointer from constData stays valid during the
        // call; MakeLabel makes its own copy for the object name.
        const QByteArray name = "Label" + QByteArray::number(labelNumber++);
        MakeLabel(panel, name.constData(), QString::fromLatin1(rowLabels[row]),
                  {120, 24 * row + 8});
    }
    // The first column has full labels such as "A1", so the other two need only their group digit.
    // It sits 8 pixels left of its box: 168 before 176 and 208 before 216.
    for (int group = 2; group <= 3; ++group) {
        for (int row = 0; row < 6; ++row) {
            const QByteArray name = "Label" + QByteArray::number(labelNumber++);
            MakeLabel(panel, name.constData(), QString::number(group),
                      {group == 2 ? 168 : 208, 24 * row + 8}, Qt::black, true);
        }
    }
    const struct {
        const char* name;
        const char* text;
        // The captions touch each other: 136 plus 32 is 168, and 168 plus 32 is 200. The third is
        // 40 wide for its longer text. Their top at 152 clears the last box, which ends at 143.
        QRect geometry;
    } captions[3] = {{"Edit1", "1-50", {136, 152, 32, 21}},
                     {"Edit2", "51-80", {168, 152, 32, 21}},
                     {"Edit3", "81-100", {200, 152, 40, 21}}};
    for (int group = 0; group < 3; ++group) {
        QLineEdit* caption =
            MakeNamed<QLineEdit>(panel, captions[group].name, captions[group].geometry);
        caption->setText(QString::fromLatin1(captions[group].text));
        caption->setReadOnly(true);
        // Read-only boxes can still take the focus, so this keeps Tab and mouse clicks from
        // landing on a caption.
        caption->setFocusPolicy(Qt::NoFocus);
        caption->setFont(ProgramFont(QStringLiteral("Times New Roman"), 11, true));
        SetColours(caption, render::GroupColor(group + 1), Qt::black);
        c.GroupCaptions[static_cast<std::size_t>(group)] = caption;
    }
}

void BuildPanel1(MainFormControls& c) {
    QWidget* panel = c.Panel1;
    panel->setFont(ProgramFont(QStringLiteral("Times New Roman"), 13, true));

    c.Label1 = MakeLabel(panel, "Label1", QStringLiteral("Time:"), {0, 0}, QColor(0, 0, 128), true);
    c.LTime = new ClickableLabel(QStringLiteral("0"), panel);
    c.LTime->setObjectName(QStringLiteral("LTime"));
    // "Time:" in bold inks 33 pixels: the counter starts a pixel right of its place, 32.
    c.LTime->setGeometry(33, 0, 79, 16);

    // It ends where the row labels begin, and a pixel above EditDT.
    c.ShowList = MakeNamed<QCheckBox>(panel, "ShowList", {16, 16, 104, 16});
    c.ShowList->setText(QStringLiteral("Show Listing"));
    SetColours(c.ShowList, panel->palette().color(QPalette::Window), QColor(0, 0, 128));

    // A pixel right of its place, 64, which is EditDT's last column.
    c.Cool = MakeNamed<QCheckBox>(panel, "Cool", {65, 32, 55, 21});
    c.Cool->setText(QStringLiteral("Cool"));
    QPalette coolPalette = c.Cool->palette();  // the box itself keeps its usual colours
    coolPalette.setColor(QPalette::Window, Qt::black);
    coolPalette.setColor(QPalette::Button, Qt::black);
    coolPalette.setColor(QPalette::WindowText, Qt::white);
    coolPalette.setColor(QPalette::ButtonText, Qt::white);
    c.Cool->setPalette(coolPalette);
    c.Cool->setAutoFillBackground(true);

    // One pixel narrower than the original, whose channel stopped short of its edge: a slider
    // here draws up to its edge, which is where the "C1" label begins.
    c.TrackBar = MakeNamed<QSlider>(panel, "TrackBar", {0, 56, 120, 25});
    c.TrackBar->setOrientation(Qt::Horizontal);
    c.TrackBar->setRange(0, 10);
    c.TrackBar->setValue(5);
    c.TrackBar->setPageStep(1);
    c.TrackBar->setTickPosition(QSlider::TicksBelow);
    c.TrackBar->setToolTip(QStringLiteral("Amplitude"));

    for (const PadButton& pad : PadButtons) {
        QToolButton* button = MakeNamed<QToolButton>(panel, pad.name, pad.geometry);
        button->setText(QString::fromUtf8(pad.caption));
        button->setFont(PixelFont(QFont(QApplication::font().family()), pad.fontHeight, false));
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::NoFocus);
        // The arrows alone do not say which axis they turn about.
        button->setToolTip(QString::fromUtf8(pad.action));
        c.*(pad.member) = button;
    }

    // A pixel below its place, 104, which is DaoBack's last row.
    c.Null00 = MakeNamed<QToolButton>(panel, "Null00", {0, 105, 17, 23});
    c.Null00->setText(QStringLiteral("0"));
    c.Null00->setToolTip(QStringLiteral("Make null of velocity"));
    c.Null00->setFont(ProgramFont(QStringLiteral("Arial"), 16, true));
    c.Null00->setFocusPolicy(Qt::NoFocus);

    c.ShapeRed = new CircleShape(QColor(128, 0, 0), panel);
    c.ShapeRed->setObjectName(QStringLiteral("ShapeRed"));
    c.ShapeRed->setGeometry(94, 129, 19, 21);
    c.ShapeLime = new CircleShape(QColor(0, 255, 0), panel);
    c.ShapeLime->setObjectName(QStringLiteral("ShapeLime"));
    c.ShapeLime->setGeometry(94, 153, 19, 21);

    // A pixel below its place, 152, which is the last row of the pad's lower buttons.
    c.Go = MakeNamed<QPushButton>(panel, "Go", {3, 153, 86, 25});
    c.Go->setText(QStringLiteral("Go"));
    c.Go->setIcon(c.Go->style()->standardIcon(QStyle::SP_DialogOkButton));
    c.Go->setFont(ProgramFont(QStringLiteral("Times New Roman"), 16, true));
    c.Go->setEnabled(false);

    BuildParameterGrid(c);
}

}  // namespace

MainFormControls BuildMainFormControls(QMainWindow& window) {
    MainFormControls c;
    auto* central = new QWidget(&window);
    central->setObjectName(QStringLiteral("MainForm"));
    window.setCentralWidget(central);

    c.View = new ViewCanvas(central);
    c.Pan = MakeNamed<QWidget>(central, "Pan", {0, 0, 604, PanHeight});

    c.PageControl = MakeNamed<QTabWidget>(c.Pan, "PageControl", {2, 0, 349, 152});
    c.TabSheet1 = new QWidget;
    c.TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    c.TabSheet2 = new QWidget;
    c.TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    c.PageControl->addTab(c.TabSheet1, QStringLiteral("Listing"));
    c.PageControl->addTab(c.TabSheet2, QStringLiteral("Commentary"));

    // The grid and the memo fill their pages: at the widths the window gives them, L - 7 and
    // L - 2, they would reach past the page's edge, which hides the memo's scroll bar.
    for (QWidget* page : {c.TabSheet1, c.TabSheet2}) {
        auto* fill = new QVBoxLayout(page);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    c.DaonsTable = MakeNamed<QTableView>(c.TabSheet1, "DaonsTable", {0, 0, 349, 125});
    c.TabSheet1->layout()->addWidget(c.DaonsTable);
    c.DaonsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.DaonsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.DaonsTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.DaonsTable->verticalHeader()->setDefaultSectionSize(18);
    c.DaonsTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    c.DaonsTable->horizontalHeader()->setDefaultSectionSize(80);
    ShowCellsClipped(c.DaonsTable);

    c.Comment = MakeNamed<QPlainTextEdit>(c.TabSheet2, "Comment", {0, 0, 341, 123});
    c.TabSheet2->layout()->addWidget(c.Comment);
    c.Comment->setPlainText(QStringLiteral("No Comment"));
    // Ctrl with the arrows moves the memo's cursor; elsewhere in the window it pans the view.
    TextCursorKeys::KeepFor(*c.Comment);

    c.FName = MakeNamed<QLineEdit>(c.Pan, "FName", {0, 153, 353, 21});
    c.FName->setText(QStringLiteral("File Name"));
    c.FName->setReadOnly(true);
    c.FName->setFont(ProgramFont(QStringLiteral("MS Sans Serif"), 11, true));
    SetColours(c.FName, QColor(192, 192, 192), QColor(0, 0, 255));

    c.Panel1 = MakeNamed<QWidget>(c.Pan, "Panel1", {604 - Panel1Width, 0, Panel1Width, PanHeight});
    BuildPanel1(c);
    return c;
}

void LayOutBottomPanel(MainFormControls& c, int panelWidth) {
    c.Panel1->setGeometry(panelWidth - Panel1Width, 0, Panel1Width, PanHeight);
    const int left = c.Panel1->x();
    c.FName->resize(left - 2, c.FName->height());
    c.PageControl->resize(left - 5, c.PageControl->height());
    // Below the window's first size the columns keep room for any number.
    c.DaonsTable->horizontalHeader()->setDefaultSectionSize(
        std::max(MinimumColumnWidth(*c.DaonsTable), (left - 35) / 6));
    c.Pan->parentWidget()->setMinimumSize(MinimumCentralSize(c));
}

int MinimumColumnWidth(const QTableView& table) {
    const int margin =
        table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    // The shortest form that shows any extended value whole: sign, one digit, the exponent of
    // the smallest ones; then the cell's margins and its grid line.
    return table.fontMetrics().horizontalAdvance(QStringLiteral("-8E-4951")) + 2 * margin + 1;
}

QSize MinimumCentralSize(const MainFormControls& c) {
    const QTableView& table = *c.DaonsTable;
    // The page control's frame around its pages, as laid out; before that its style's usual.
    const QWidget* pages = c.TabSheet1->parentWidget();
    const int pageFrame = c.PageControl->isVisible() && pages != nullptr
                              ? c.PageControl->width() - pages->width()
                              : 4;
    const int grid = 2 * table.frameWidth() + table.verticalHeader()->sizeHint().width() +
                     3 * MinimumColumnWidth(table) + table.verticalScrollBar()->sizeHint().width();
    const int tabs = c.PageControl->tabBar()->sizeHint().width();
    const int nameFrame =
        2 * (c.FName->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, c.FName) + 2);
    const int name =
        QFontMetrics(c.FName->font()).horizontalAdvance(QStringLiteral("The easy square")) +
        nameFrame;
    // The left part's widths are those of the left edge L of Panel1: the page control L - 5, the
    // name box L - 2.
    const int left = std::max({grid + pageFrame + 5, tabs + 5, name + 2});
    return {left + Panel1Width, PanHeight + MinViewHeight};
}

MainMenuActions BuildMainMenu(QMainWindow& window) {
    MainMenuActions m;
    QMenuBar* bar = window.menuBar();
    auto action = [&](QMenu* menu, const char* name, const QString& caption,
                      const QKeySequence& shortcut = {}) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        // The shortcuts belong to the window, so they work for a hidden menu too.
        window.addAction(a);
        return a;
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    m.New1 = action(file, "New1", QStringLiteral("New"), Qt::Key_F2);
    m.Open1 = action(file, "Open1", QStringLiteral("Open"), Qt::Key_F3);
    m.Save1 = action(file, "Save1", QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m.Saveas1 = action(file, "Saveas1", QStringLiteral("Save As ..."));
    file->addSeparator();
    m.RecordTrajectory = action(file, "RecordTrajectory", QStringLiteral("Record Trajectory..."));
    m.RecordTrajectory->setCheckable(true);
    m.RecordVideo = action(file, "RecordVideo", QStringLiteral("Record Video..."));
    m.RecordVideo->setCheckable(true);
    m.ExportImage = action(file, "ExportImage", QStringLiteral("Export Image..."));
    file->addSeparator();
    m.SaveHistory = action(file, "SaveHistory", QStringLiteral("Save History..."));
    m.OpenHistory = action(file, "OpenHistory", QStringLiteral("Open History..."));
    file->addSeparator()->setObjectName(QStringLiteral("N1"));
    m.Exit1 = action(file, "Exit1", QStringLiteral("Exit"), QKeySequence(Qt::ALT | Qt::Key_X));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    m.Undo = action(edit, "Undo", QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    m.Redo = action(edit, "Redo", QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y));

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    m.Images = view->addMenu(QStringLiteral("Show Images"));
    m.Images->setObjectName(QStringLiteral("Images"));
    m.Daons1 = action(m.Images, "Daons1", QStringLiteral("Taons"), Qt::Key_F5);
    m.Spiral1 = action(m.Images, "Spiral1", QStringLiteral("Spiral"));
    m.ShowSpin = action(view, "ShowSpin", QStringLiteral("ShowSpin"), Qt::Key_F6);
    m.ShowSpin->setCheckable(true);
    m.ShowNumbersOfPoints =
        action(view, "ShowNumbersOfPoints", QStringLiteral("Show Numbers of Points"), Qt::Key_F7);
    m.ShowNumbersOfPoints->setCheckable(true);
    m.MoveToCenter = action(view, "MoveToCenter", QStringLiteral("Move to center"), Qt::Key_F8);
    view->addSeparator();
    m.Diagnostics = action(view, "Diagnostics", QStringLiteral("Diagnostics"), Qt::Key_F4);
    m.SingleStep = action(view, "SingleStep", QStringLiteral("Single Step"), Qt::Key_F9);
    m.StepBack =
        action(view, "StepBack", QStringLiteral("Step Back"), QKeySequence(Qt::SHIFT | Qt::Key_F9));
    // F6 is ShowSpin's; the history window takes it with Shift, as Step Back does F9.
    m.History =
        action(view, "History", QStringLiteral("History"), QKeySequence(Qt::SHIFT | Qt::Key_F6));
    m.StepsPerRedraw = action(view, "StepsPerRedraw", QStringLiteral("Steps per Redraw..."));
    // Checked, a run redraws once per frame of the display with as many steps as fit in it.
    m.AutoStepsPerRedraw = action(view, "AutoStepsPerRedraw", QStringLiteral("Auto"));
    m.AutoStepsPerRedraw->setCheckable(true);

    QMenu* manager = bar->addMenu(QStringLiteral("Manager"));
    manager->setObjectName(QStringLiteral("Manager1"));
    manager->menuAction()->setVisible(false);
    m.Left1 =
        action(manager, "Left1", QStringLiteral("Left"), QKeySequence(Qt::CTRL | Qt::Key_Left));
    m.Right1 =
        action(manager, "Right1", QStringLiteral("Right"), QKeySequence(Qt::CTRL | Qt::Key_Right));
    m.Up1 = action(manager, "Up1", QStringLiteral("Up"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    m.Down1 =
        action(manager, "Down1", QStringLiteral("Down"), QKeySequence(Qt::CTRL | Qt::Key_Down));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help0"));
    m.Help1 = action(help, "Help1", QStringLiteral("English Help"), Qt::Key_F1);
    m.RusHelp = action(help, "RusHelp", QStringLiteral("Russian Help"),
                       QKeySequence(Qt::CTRL | Qt::Key_F1));
    m.PolHelp = action(help, "PolHelp", QStringLiteral("Poland Help"),
                       QKeySequence(Qt::SHIFT | Qt::Key_F1));
    m.About1 = action(help, "About1", QStringLiteral("About"));
    return m;
}

}  // namespace kelvarin::ui
