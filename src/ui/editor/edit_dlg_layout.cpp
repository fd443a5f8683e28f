// Builds the editor dialog's controls at the places and with the looks the program has always
// had: calculators top left, the selected taon in the middle, the parameters top right, the grid
// bottom right and the file name with OK and Cancel along the bottom.

#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include "render/render.h"
#include "ui/common/taon_table_model.h"
#include "ui/common/widget_helpers.h"
#include "ui/editor/edit_dlg_controls.h"
#include "ui/main/parameter_panel.h"

namespace kelvarin::ui {

namespace {

const QColor Navy(0, 0, 128);
const QColor Blue(0, 0, 255);

// Base and Text are the palette roles a line edit paints its field and contents with; labels use
// WindowText, which MakeLabel sets.
void SetColours(QWidget* widget, QColor background, QColor text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

// A pixelSize of 0 means the parent's size, so a caller can ask for bold alone.
QLabel* MakeLabel(QWidget* parent, const QString& text, QPoint at, QColor colour = Qt::black,
                  int pixelSize = 0, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->move(at);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setFont(
        PixelFont(parent->font(), pixelSize > 0 ? pixelSize : parent->font().pixelSize(), bold));
    // Sized last, since the width depends on the font set just above. No layout manages these
    // labels, so without this the text could be cut.
    label->adjustSize();
    return label;
}

// The text given here is only a first filling: opening the dialog overwrites it with the scene's
// values. The key filter is for typing; setText does not go through key presses.
QLineEdit* MakeNumberBox(QWidget* parent, const char* name, QRect geometry, const char* text) {
    auto* box = MakeNamed<QLineEdit>(parent, name, geometry);
    box->setText(QString::fromLatin1(text));
    InstallNumberKeyFilter(box);
    return box;
}

// The position in this list is the box's index in ParameterBoxes: 0 for DT, then six for each
// group, so EditA2 is 7. Reordering it would part the names from the values shown.
const char* const ParameterBoxNames[19] = {"EditDT", "EditA1", "EditB1", "EditC1", "EditD1",
                                           "EditF1", "EditG1", "EditA2", "EditB2", "EditC2",
                                           "EditD2", "EditF2", "EditG2", "EditA3", "EditB3",
                                           "EditC3", "EditD3", "EditF3", "EditG3"};

void BuildCalculators(QDialog& dialog, EditDlgControls& c) {
    MakeLabel(&dialog, QStringLiteral("S e r i a l   n u m b e r   o f   g r a v o n s "), {8, 0},
              Qt::black, 0, true);
    // Numbers run down the columns: 1 and 2 on the left, 3 and 4 on the right. A calculator is 169
    // pixels wide, so the left ones end at 177, before the right column starts at 192.
    const QPoint captions[4] = {{8, 16}, {8, 96}, {192, 16}, {192, 96}};
    for (int n = 1; n <= 4; ++n) {
        c.Calculators[static_cast<std::size_t>(n - 1)] =
            BuildDistanceCalculator(&dialog, n, captions[n - 1]);
    }
    // One starred row for each column, in the space between the upper calculators and the captions
    // of the lower ones at 96.
    for (const int left : {8, 192}) {
        MakeLabel(&dialog, QStringLiteral("**********************************"), {left, 80}, Blue,
                  0, true);
    }
}

void BuildTimeStep(QDialog& dialog, EditDlgControls& c) {
    MakeLabel(&dialog, QStringLiteral("Differential of time"), {16, 200});
    MakeLabel(&dialog, QStringLiteral("dt="), {16, 221});
    // Index 0 is the time step; BuildParameters fills the other 18. The comma in the text is
    // fixed, while the value loaded later uses the session's separator.
    c.ParameterBoxes[0] = MakeNumberBox(&dialog, ParameterBoxNames[0], {32, 216, 65, 21}, "0,01");
}

void BuildSelectedTaon(QDialog& dialog, EditDlgControls& c) {
    MakeLabel(&dialog, QStringLiteral("Gravon"), {264, 168}, Navy, 13);
    // Not made with MakeLabel, which would size it to the "1" it starts with. The fixed 48 pixels
    // leave room for later numbers of up to three digits.
    c.NumberOfTaon = new QLabel(QStringLiteral("1"), &dialog);
    c.NumberOfTaon->setObjectName(QStringLiteral("NumberOfTaon"));
    c.NumberOfTaon->setFont(PixelFont(dialog.font(), 16, true));
    c.NumberOfTaon->setGeometry(320, 165, 48, 20);

    // The order here becomes the index in TaonBoxes, which ShowGridTaon relies on. Boxes are 24
    // pixels apart, with a wider step from 248 to 288 that leaves room for the second caption at
    // 272.
    const struct {
        const char* name;
        const char* label;
        int top;
    } boxes[6] = {{"EditX", "X =", 200}, {"EditY", "Y =", 224}, {"EditZ", "Z =", 248},
                  {"EditV", "V =", 288}, {"EditU", "U =", 312}, {"EditW", "W =", 336}};
    MakeLabel(&dialog, QStringLiteral("Coordinats"), {240, 184});
    MakeLabel(&dialog, QStringLiteral("VeloCity"), {240, 272});
    for (std::size_t n = 0; n < 6; ++n) {
        // Four pixels lower than the box, so the text lines up with the contents of a box 21
        // pixels high.
        MakeLabel(&dialog, QString::fromLatin1(boxes[n].label), {224, boxes[n].top + 4});
        c.TaonBoxes[n] = MakeNumberBox(&dialog, boxes[n].name, {240, boxes[n].top, 121, 21}, "0");
    }

    c.DaoTrue = MakeNamed<QCheckBox>(&dialog, "DaoTrue", {224, 368, 137, 17});
    c.DaoTrue->setText(QStringLiteral("There is Gravon"));

    c.Submit = MakeNamed<QPushButton>(&dialog, "Submit", {224, 387, 65, 25});
    c.Submit->setText(QStringLiteral("&Yes"));
    c.Submit->setIcon(c.Submit->style()->standardIcon(QStyle::SP_DialogYesButton));
    // This only stops the button from claiming Enter by itself; ChooseDefaultButton can still make
    // it the default with setDefault.
    c.Submit->setAutoDefault(false);

    c.Saveas = MakeNamed<QPushButton>(&dialog, "Saveas", {296, 387, 75, 25});
    c.Saveas->setText(QStringLiteral("Save As"));
    c.Saveas->setAutoDefault(false);
}

void BuildParameters(QDialog& dialog, EditDlgControls& c) {
    MakeLabel(&dialog, QStringLiteral("Parametrs"), {416, 0});
    // One text for each row, the same in all three groups, shown only until the scene's values are
    // loaded.
    const char* const designTexts[6] = {"1", "1", "2", "3", "4", "5"};
    const char* const letters[6] = {"A", "B", "C", "D", "F", "G"};
    const int boxLeft[3] = {408, 536, 664};
    for (int group = 0; group < 3; ++group) {
        for (int row = 0; row < 6; ++row) {
            // Skips the time step at 0 and counts six boxes for each group. Group 1, row 2 gives 1
            // + 6 + 2 = 9, which is EditC2; the last, group 2, row 5, gives 18, EditG3.
            const int index = 1 + 6 * group + row;
            const int top = 16 + 24 * row;
            QLineEdit* box = MakeNumberBox(&dialog, ParameterBoxNames[index],
                                           {boxLeft[group], top, 97, 21}, designTexts[row]);
            // GroupColor counts groups from 1. The caption under each column gets the same
            // background, which ties the boxes to the range they apply to.
            SetColours(box, render::GroupColor(group + 1), Qt::black);
            c.ParameterBoxes[static_cast<std::size_t>(index)] = box;
            MakeLabel(&dialog, QString::fromLatin1(letters[row]) + QString::number(group + 1),
                      {boxLeft[group] - 16, top + 4});
        }
    }

    // Fixed texts: nothing is calculated from them, and a change of the ranges elsewhere would not
    // show here.
    const struct {
        const char* name;
        const char* text;
        QColor textColour;
    } captions[3] = {{"Edit1", "1   -:-  50", Blue},
                     {"Edit2", "51 -:- 80", Blue},
                     {"Edit8", "81 -:-100", Qt::black}};
    for (int group = 0; group < 3; ++group) {
        MakeLabel(&dialog, QStringLiteral("for"), {boxLeft[group] - 16, 168});
        // The last parameter row ends at 16 + 120 + 21 = 157, so the captions at 160 just clear
        // it.
        QLineEdit* caption =
            MakeNamed<QLineEdit>(&dialog, captions[group].name, {boxLeft[group], 160, 49, 21});
        caption->setText(QString::fromLatin1(captions[group].text));
        caption->setReadOnly(true);
        // Read-only boxes still accept the focus; this keeps the captions out of the Tab order and
        // away from mouse clicks.
        caption->setFocusPolicy(Qt::NoFocus);
        // The ranges were laid out for boxes that leave a pixel less beside the text.
        caption->setTextMargins(-1, 0, -1, 0);
        SetColours(caption, render::GroupColor(group + 1), captions[group].textColour);
        c.GroupCaptions[static_cast<std::size_t>(group)] = caption;
    }
}

void BuildGrid(QDialog& dialog, EditDlgControls& c) {
    c.DaonsTable = MakeNamed<QTableView>(&dialog, "DaonsTable", {386, 182, 397, 230});
    // Cells are never edited in place: values change through the boxes, and a double click is
    // taken by the dialog to switch the view.
    c.DaonsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One whole row at a time, because the current row stands for the one taon the boxes show.
    c.DaonsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    c.DaonsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The number column and three value columns take 4 × 92 = 368 of the 397 pixels. The rest is
    // for the frame and the vertical bar, which is kept on so the space beside the columns does
    // not change.
    c.DaonsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.DaonsTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A click on an enabled corner button would select the whole table; here the corner only
    // carries a caption.
    c.DaonsTable->setCornerButtonEnabled(false);
    // The numbers' column is as wide as a value column, as the grid has always been.
    c.DaonsTable->verticalHeader()->setFixedWidth(92);
    c.DaonsTable->verticalHeader()->setDefaultSectionSize(18);
    c.DaonsTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    c.DaonsTable->horizontalHeader()->setDefaultSectionSize(92);
    ShowCellsClipped(c.DaonsTable);
    ShowNumbersToFit(c.DaonsTable);
}

void BuildBottom(QDialog& dialog, EditDlgControls& c) {
    MakeLabel(&dialog, QStringLiteral("FileName"), {16, 400}, Navy, 13);
    c.EditFileName = MakeNamed<QLineEdit>(&dialog, "EditFileName", {8, 419, 593, 24});
    c.EditFileName->setText(QStringLiteral("EditFileName"));
    // It only shows a name; what it holds is never read back.
    c.EditFileName->setReadOnly(true);
    c.EditFileName->setFont(PixelFont(dialog.font(), 13, true));
    // Passing the dialog's own Base colour keeps the usual background, so just the text colour
    // changes.
    SetColours(c.EditFileName, dialog.palette().color(QPalette::Base), Blue);

    c.OKBtn = MakeNamed<QPushButton>(&dialog, "OKBtn", {623, 418, 75, 26});
    c.OKBtn->setText(QStringLiteral("OK"));
    c.OKBtn->setIcon(c.OKBtn->style()->standardIcon(QStyle::SP_DialogOkButton));
    // Only the starting choice: ChooseDefaultButton moves the default as the focus moves, and
    // PrepareToOpen brings it back to OK.
    c.OKBtn->setDefault(true);

    c.CancelBtn = MakeNamed<QPushButton>(&dialog, "CancelBtn", {703, 418, 75, 26});
    c.CancelBtn->setText(QStringLiteral("Cancel"));
    c.CancelBtn->setIcon(c.CancelBtn->style()->standardIcon(QStyle::SP_DialogCancelButton));
    c.CancelBtn->setAutoDefault(false);
}

}  // namespace

// Qt's Tab order follows the order in which widgets are created, so moving these calls changes how
// Tab walks through the dialog. The returned struct holds plain pointers; as children of the
// dialog, the widgets are deleted with it.
EditDlgControls BuildEditDlgControls(QDialog& dialog) {
    EditDlgControls c;
    BuildCalculators(dialog, c);
    BuildTimeStep(dialog, c);
    BuildSelectedTaon(dialog, c);
    BuildParameters(dialog, c);
    BuildGrid(dialog, c);
    BuildBottom(dialog, c);
    return c;
}

}  // namespace kelvarin::ui
