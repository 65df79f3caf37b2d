// The one face of every window, graph and printout: "ＭＳ ゴシック" where it is
// installed, else IPAGothic, a fixed-pitch Japanese face in which a full-width
// character is exactly two half-width characters wide.
#pragma once

#include <QFont>
#include <QString>

namespace mrv::render {

// Whether the face `family` is installed on this machine.
bool FaceInstalled(const QString& family);

// The family name in use on this machine.
QString UiFontFamily();

// The face at `points` (fractional sizes such as 9.75 and 11.25 are kept).
QFont UiFont(double points, bool bold = false);

}  // namespace mrv::render
