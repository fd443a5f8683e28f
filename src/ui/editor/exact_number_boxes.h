#pragma once

#include <unordered_map>

#include "engine/extended.h"

class QLineEdit;

namespace kelvarin::ui {

/// Number boxes that remember the exact value the program last wrote into them. The box shows
/// 15 significant digits; as long as the user has not edited it, reading it gives back the whole
/// extended value rather than the shortened text.
class ExactNumberBoxes {
  public:
    explicit ExactNumberBoxes(char decimalSeparator) : separator_(decimalSeparator) {}

    /// Writes the value into the box in the general number format and remembers it.
    void Show(QLineEdit* box, Extended value);

    /// The box's value: the remembered one while the box is unedited, else its text converted.
    /// Throws BoxConversionError "'%s' is not a valid floating point value".
    Extended Read(QLineEdit* box) const;

  private:
    char separator_;
    std::unordered_map<const QLineEdit*, Extended> shown_;
};

}  // namespace kelvarin::ui
