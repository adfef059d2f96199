#pragma once
// Pens, brushes and raster operations. Values keep the numbers that titles and metafiles use.

#include <cstdint>

#include "platform/geometry.h"

namespace tb::platform {

enum class PenStyle : uint8_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5, InsideFrame = 6 };

struct Pen {
  PenStyle style = PenStyle::Solid;
  int width = 1;  // logical units; 0 draws one pixel wide
  Colour colour = kBlack;
  bool operator==(const Pen&) const = default;
};

enum class BrushStyle : uint8_t { Solid = 0, Null = 1 };

struct Brush {
  BrushStyle style = BrushStyle::Solid;
  Colour colour = kWhite;
  bool operator==(const Brush&) const = default;
};

// Mix modes for pens and fills (binary raster operations).
enum class Rop2 : uint8_t {
  Black = 1,
  Not = 6,       // invert the destination
  XorPen = 7,
  NotXorPen = 10,
  Nop = 11,
  CopyPen = 13,
  White = 16,
};

// Ternary raster operations of block transfers (source, pattern = brush, destination).
enum class RasterOp : uint32_t {
  SrcCopy = 0x00CC0020,
  SrcPaint = 0x00EE0086,   // source OR destination
  SrcAnd = 0x008800C6,
  SrcInvert = 0x00660046,  // source XOR destination
  DstInvert = 0x00550009,
  PatCopy = 0x00F00021,
  PatInvert = 0x005A0049,
  Blackness = 0x00000042,
  Whiteness = 0x00FF0062,
};

enum class BackgroundMode : uint8_t { Transparent = 1, Opaque = 2 };

}  // namespace tb::platform
