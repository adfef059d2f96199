#pragma once
// Turning a title's font request into a Qt font that this machine has.
//
// Faces titles name often are missing on Linux; each falls back to a face of the same metrics
// or at least the same kind: Arial to a metric-compatible sans (Liberation Sans, Arimo),
// Times New Roman to a serif (Liberation Serif, Tinos), Courier New to a monospace, "MS Sans
// Serif" and "System" to the system's sans. Anything else falls back by its pitch-and-family.

#include <QFont>
#include <QString>

#include "platform/font.h"

namespace tb::platform {

// The installed family used for `face` (itself when installed), or empty when none fits.
QString SubstituteFamily(const QString& face, uint8_t pitchAndFamily);
// A font for the request at `pixelHeight` device pixels (negative: character height, positive:
// cell height) measured on `device` (nullptr: the default screen).
QFont MakeQFont(const LogFont& lf, int pixelHeight, class QPaintDevice* device);

}  // namespace tb::platform
