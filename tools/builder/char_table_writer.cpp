/*
 * Serialises a character table as a 40-byte header, the entries and, depending on the ligature
 * mode, the ligatures. The body is built first in its own buffer because the header states its
 * size.
 */
#include "builder/char_table_writer.h"

#include "common/byte_writer.h"

namespace tb::builder {

std::vector<uint8_t> WriteCharTable(const fts::CharTable& table, CharTableLayout layout) {
  const bool wide = layout == CharTableLayout::Wide;
  const bool ownLigatures = table.ligatureMode != 1 && table.ligatureMode != 2;
  ByteWriter data;
  for (const fts::CharEntry& e : table.entries) {
    data.u8(e.cls);
    if (wide) {
      data.u8(e.special);
      data.u16(e.weight);
      data.u8(e.normalized);
      data.u8(e.display);
      data.u8(e.extra1);
      data.u8(e.extra2);
      data.u16(e.reserved);
    } else {
      data.u8(e.normalized);
      data.u8(0);
    }
  }
  if (ownLigatures)
    for (const fts::Ligature& l : table.ligatures) {
      data.u8(l.ch);
      data.u8(l.first);
      data.u8(l.second);
    }
  ByteWriter w;
  w.u16(0x5555);
  w.u16(wide ? 9 : 8);
  // Counts entries and ligatures together: 256 wide entries and two ligatures give 2560 + 6 =
  // 2566.
  w.u16(uint16_t(data.size()));
  w.u16(0);
  w.u16(uint16_t(table.entries.size()));
  w.u16(uint16_t(ownLigatures ? table.ligatures.size() : 0));
  w.u16(table.ligatureMode);
  w.zeros(40 - w.size());
  w.bytes(data.buffer());
  return w.take();
}

}  // namespace tb::builder
