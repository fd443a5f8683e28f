/*
 * Keeps the full value behind each box's rounded text, with the box's modified flag deciding
 * whether Read returns it or parses the text.
 */
#include "ui/editor/exact_number_boxes.h"

#include <QLineEdit>

#include "text/number_text.h"
#include "ui/common/edit_boxes.h"

namespace kelvarin::ui {

void ExactNumberBoxes::Show(QLineEdit* box, Extended value) {
    box->setText(QString::fromStdString(text::FormatGeneral(value, separator_)));
    box->setModified(false);
    shown_[box] = value;
}

Extended ExactNumberBoxes::Read(QLineEdit* box) const {
    if (!box->isModified()) {
        // An unedited box that Show never filled has no entry and is parsed instead.
        if (const auto remembered = shown_.find(box); remembered != shown_.end()) {
            return remembered->second;
        }
    }
    try {
        return text::ParseFloat(box->text().toStdString(), separator_);
    } catch (const ConversionError& error) {
        throw BoxConversionError(error, box);
    }
}

}  // namespace kelvarin::ui
