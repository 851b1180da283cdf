/*
 * Converts payloads byte by byte between the forms Linux programs offer under MIME types and the
 * blocks Windows programs expect under clipboard formats. Each function stands alone and keeps no
 * state, except the language table built on the first locale query. The text conversions start
 * from UTF-8 and add the terminating zero that the Windows blocks carry. The file functions turn
 * URL-encoded paths and ANSI descriptor names into plain bytes and UTF-8.
 */
#include "platform/OleMimePayloads.h"

#include <QLocale>
#include <QString>
#include <QUrl>
#include <QtEndian>

#include <map>

#include "platform/CodePages.h"
#include "platform/Ole.h"

namespace vexa {

namespace {

// Writes the value's four bytes low byte first, whatever the host's order, for the METAFILEPICT
// header fields; for example, 8 appends 08 00 00 00.
void AppendLE32(QByteArray& out, uint32_t value) {
  const uint32_t little = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

}  // namespace

uint32_t GetUserDefaultLCID() {
  // Primary language identifiers of the languages a desktop commonly runs in; the default
  // sublanguage (1) is the language's main country.
  static const std::map<QLocale::Language, uint16_t> primary = {
      {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},
      {QLocale::Catalan, 0x03},    {QLocale::Chinese, 0x04},
      {QLocale::Czech, 0x05},      {QLocale::Danish, 0x06},
      {QLocale::German, 0x07},     {QLocale::Greek, 0x08},
      {QLocale::English, 0x09},    {QLocale::Spanish, 0x0A},
      {QLocale::Finnish, 0x0B},    {QLocale::French, 0x0C},
      {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E},
      {QLocale::Icelandic, 0x0F},  {QLocale::Italian, 0x10},
      {QLocale::Japanese, 0x11},   {QLocale::Korean, 0x12},
      {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14},
      {QLocale::Polish, 0x15},     {QLocale::Portuguese, 0x16},
      {QLocale::Romanian, 0x18},   {QLocale::Russian, 0x19},
      {QLocale::Croatian, 0x1A},   {QLocale::Slovak, 0x1B},
      {QLocale::Albanian, 0x1C},   {QLocale::Swedish, 0x1D},
      {QLocale::Thai, 0x1E},       {QLocale::Turkish, 0x1F},
      {QLocale::Indonesian, 0x21}, {QLocale::Ukrainian, 0x22},
      {QLocale::Slovenian, 0x24},  {QLocale::Estonian, 0x25},
      {QLocale::Latvian, 0x26},    {QLocale::Lithuanian, 0x27},
      {QLocale::Vietnamese, 0x2A}, {QLocale::Hindi, 0x39},
  };
  const auto it = primary.find(QLocale::system().language());
  // A language missing from the table falls back to 0x0409. Sublanguage 1 sits above the 10-bit
  // primary identifier, hence the 0x0400: German (0x07) gives 0x0407 and French (0x0C) gives
  // 0x040C.
  return it == primary.end() ? 0x0409u : (0x0400u | it->second);
}

std::vector<QByteArray> LocalFilesFromUriList(const QByteArray& uriList) {
  std::vector<QByteArray> files;
  // The text is split on line feeds. trimmed() also drops the carriage return of a CRLF line, and
  // blank lines and '#' lines are skipped.
  for (QByteArray line : uriList.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // StrictMode makes a malformed URL invalid, so that line is skipped instead of being guessed
    // at.
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) continue;
    if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) continue;
    // The path's bytes as the URL encodes them, so that names that are not UTF-8 survive.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A path that is empty or that holds a zero byte (from %00) cannot become a zero-terminated
    // file name, so it is skipped.
    if (path.isEmpty() || path.contains('\0')) continue;
    files.push_back(path);
  }
  return files;
}

QByteArray HtmlAsUtf8(const QByteArray& html) {
  // Fewer than two bytes can show neither a byte order mark nor a UTF-16 unit, so they are
  // returned as they are.
  if (html.size() < 2) return html;
  const auto b0 = uint8_t(html[0]), b1 = uint8_t(html[1]);
  bool bigEndian;
  qsizetype start = 0;
  if (b0 == 0xFF && b1 == 0xFE) {
    bigEndian = false;
    start = 2;
  } else if (b0 == 0xFE && b1 == 0xFF) {
    bigEndian = true;
    start = 2;
  } else if (b0 != 0 && b1 == 0) {
    bigEndian = false;
  } else if (b0 == 0 && b1 != 0) {
    bigEndian = true;
  } else {
    // Two non-zero bytes (UTF-8 or another 8-bit text) or two zero bytes leave the payload
    // unchanged.
    return html;
  }
  // A trailing odd byte is dropped by the integer division.
  const qsizetype units = (html.size() - start) / 2;
  QString text(units, Qt::Uninitialized);
  const auto* bytes = reinterpret_cast<const uint8_t*>(html.constData()) + start;
  for (qsizetype i = 0; i < units; ++i) {
    const uint8_t lo = bigEndian ? bytes[2 * i + 1] : bytes[2 * i];
    const uint8_t hi = bigEndian ? bytes[2 * i] : bytes[2 * i + 1];
    text[i] = QChar(char16_t(lo | hi << 8));
  }
  // A terminating zero unit is not part of the markup.
  while (!text.isEmpty() && text.back() == QChar(0)) text.chop(1);
  return text.toUtf8();
}

QByteArray UnicodeTextBlock(const QByteArray& utf8) {
  const QString text = QString::fromUtf8(utf8);
  // utf16() gives the units in the machine's order. The two zero bytes appended after them form
  // the terminating unit, so "Hi" becomes 6 bytes.
  QByteArray block(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  block.append(2, '\0');
  return block;
}

QByteArray OemTextBlock(const QByteArray& utf8) {
  const QString text = QString::fromUtf8(utf8);
  // One byte per UTF-16 unit plus the terminator is the most that can be needed, because a
  // surrogate pair shrinks to one byte. A lone surrogate also becomes the default character.
  QByteArray block(text.size() + 1, '\0');
  qsizetype out = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // A character beyond 16 bits has no OEM form: one '?' for its two units.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    block[out++] = char(c.isSurrogate() ? DefaultCodePageChar : WideCharToOemChar(c.unicode()));
  }
  // The block is cut to the bytes written plus the zero: "a😀b" has 4 units and yields 'a', '?',
  // 'b', 0.
  block.truncate(out + 1);
  return block;
}

QByteArray MetaFilePictFromWmf(const QByteArray& wmf) {
  constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
  constexpr qsizetype PlaceableSize = 22;
  QByteArray bits = wmf;
  int32_t xExt = 0, yExt = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(wmf.constData());
  // Only a file that starts with the placeable key carries a bounding box and units per inch.
  // Without the key, both extents stay 0 and the data is kept whole.
  if (wmf.size() >= PlaceableSize && qFromLittleEndian<uint32_t>(p) == PlaceableKey) {
    auto s16 = [p](int at) { return int32_t(int16_t(p[at] | p[at + 1] << 8)); };
    const int32_t inch = int32_t(uint16_t(p[14] | p[15] << 8));
    if (inch > 0) {
      // The box's width and height in metafile units become 0.01 mm. For example, a width of 1440
      // at 1440 units per inch gives 1440*2540/1440 = 2540, which is 25.4 mm.
      xExt = (s16(10) - s16(6)) * 2540 / inch;
      yExt = (s16(12) - s16(8)) * 2540 / inch;
    }
    // The 22-byte header is dropped even when its units per inch are 0 and the extents therefore
    // stay 0.
    bits = wmf.mid(PlaceableSize);
  }
  QByteArray block;
  block.reserve(qsizetype(MetaFilePictHeaderSize) + bits.size());
  AppendLE32(block, uint32_t(MM_ANISOTROPIC));
  AppendLE32(block, uint32_t(xExt));
  AppendLE32(block, uint32_t(yExt));
  block.append(bits);
  return block;
}

QByteArray FileGroupDescriptorName(const QByteArray& block) {
  // A block shorter than one descriptor, or one whose leading file count is 0, gives an empty
  // name.
  if (size_t(block.size()) < FileGroupDescriptorSize || qFromLittleEndian<uint32_t>(block.constData()) < 1) return {};
  const auto* name = reinterpret_cast<const uint8_t*>(block.constData()) + FileDescriptorNameOffset;
  QString text;
  // The name bytes are widened one at a time through the ANSI code page, up to the first zero or
  // the field's size, and the result is then encoded as UTF-8.
  for (size_t i = 0; i < FileDescriptorNameSize && name[i]; ++i) text.append(QChar(AnsiToWideChar(name[i])));
  return text.toUtf8();
}

}  // namespace vexa
