// Tables: columns of cells. Each column stacks its cells one under another; a cell is any
// object, laid out at its column's x with the column's width.

#include <algorithm>

#include "layout/object_layout.h"

namespace tb::layout {

// Cells are read in stored order, each as a column number followed by an object, and laid out at
// the current bottom of that column, which then moves down by the cell's height. `run` passes
// through every cell, so text positions continue from one to the next. Damaged data ends the table
// early but still returns true; false means a nested layout or an added frame failed.
bool LayOutTable(LayoutPass& pass, const ObjectSpan& object, std::span<const uint8_t> text, int32_t availableWidth,
                 Running& run, ObjectResult* result) {
  ByteCursor c(object.data);
  TableFormat table;
  if (!ReadTableFormat(c, &table)) return true;  // damaged: nothing to lay out
  const int dpi = pass.ctx.dpiX();
  const int zoom = pass.ctx.settings().zoom;
  const int upi = table.fineUnits() ? 1440 : 144;
  auto conv = [&](int64_t v) { return ScaleMeasure(v, dpi, zoom, upi); };
  // Relative values are fractions of 32767 of the table width.
  const int32_t tableWidth = std::max(availableWidth, conv(table.minimumWidth));
  // Dividing by the scaled full value cancels dpi and zoom: 16384 in a 600-wide table gives about
  // 300.
  const int32_t whole = conv(32767);
  auto columnValue = [&](uint16_t v) -> int32_t {
    if (table.absolute()) return conv(v);
    return whole == 0 ? 0 : int32_t(int64_t(conv(v)) * tableWidth / whole);
  };
  std::vector<int32_t> x, width, height(table.columns.size(), 0);
  int32_t sum = 0, widest = 0;
  for (const TableColumn& col : table.columns) {
    // The gap comes before its column: two columns with gap 10 and width 100 start at 10 and 120,
    // and `widest` is 220.
    sum += columnValue(col.gap);
    x.push_back(sum);
    width.push_back(columnValue(col.width));
    sum += width.back();
    widest = std::max(widest, sum);
  }

  size_t textUsed = 0;
  for (;;) {
    const uint16_t column = c.u16();
    if (!c.ok() || column == kTableEnd) break;
    if (column >= table.columns.size()) break;  // damaged: the table ends here
    auto cell = c.rest();
    auto span = ReadObject(cell);
    if (!span) break;
    ObjectResult res;
    // The offset is clamped because `subspan` past the end is undefined.
    if (!LayOutObject(pass, cell.first(span->totalSize()), text.subspan(std::min(textUsed, text.size())),
                      width[column], {x[column], height[column]}, run, &res))
      return false;
    height[column] += res.height;
    textUsed += res.textUsed;
    c.skip(span->totalSize());
    if (pass.extraction) {
      // A separate cursor looks ahead, leaving `c` on the next column number. Columns 0, 0, 1 get
      // one cell end, after the second cell.
      ByteCursor peek(c.rest());
      const uint16_t next = peek.u16();
      if (peek.ok() && next != kTableEnd && next != column) {
        Frame f;
        f.type = FRAME_COPY_CELL_END;
        f.firstPos = f.charPos = f.lastPos = run.pos;
        if (!AddFrame(pass, f, run)) return false;
      }
    }
  }
  if (pass.extraction) {
    Frame f;
    f.type = FRAME_COPY_ROW_END;
    f.firstPos = f.charPos = f.lastPos = run.pos;
    if (!AddFrame(pass, f, run)) return false;
  }
  result->width = widest;
  // With no columns, `max_element` would return the end iterator, which must not be dereferenced.
  result->height = height.empty() ? 0 : *std::max_element(height.begin(), height.end());
  result->endY = result->height;
  result->textUsed = std::min(textUsed, text.size());
  return true;
}

}  // namespace tb::layout
