// The print service: the print dialog that every printing window shows first,
// and the printing of a text (the report, a bar graph) or of a picture.
#pragma once

#include <QString>

#include "shell/ui/ui_services.h"

class QImage;

namespace mrv {

// The print dialog with one copy, no selection range and no printing to a
// file. True when the user confirmed it; false when cancelled or closed, or
// when it cannot be shown.
bool ShowPrintDialog(ui::UiServices& ui);

// Prints `text` from the top left of the first page in the program's face,
// a new line for every CR LF, continuing on further pages; a line wider than
// the page goes on in the next line. Ends the print document.
void PrintText(ui::UiServices& ui, const QString& text);

// Prints `picture` as one page, as large as the page allows without changing
// its proportions, from the top left. Ends the print document.
void PrintPicture(ui::UiServices& ui, const QImage& picture);

// The size of the printed text.
inline constexpr double kPrintPoints = 9.75;

}  // namespace mrv
