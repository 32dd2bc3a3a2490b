#include "datacompare/MergeCompare.h"

#include <algorithm>
#include <cstring>

MergeKeyKind MergeKeyKindOf(const AdoColumnInfo& column, const QString& collation) {
  switch (column.type) {
    case adTinyInt: case adUnsignedTinyInt: case adSmallInt: case adInteger: case adBigInt:
    case adNumeric: case adDecimal: case adCurrency:
      return MergeKeyKind::Number;
    case adSingle: case adDouble: return MergeKeyKind::Float;
    case adBoolean: return MergeKeyKind::Bool;
    case adDBTimeStamp: case adDate: case adDBDate: case adDBTime: return MergeKeyKind::Temporal;
    case adBinary: case adVarBinary: case adLongVarBinary: return MergeKeyKind::Binary;
    case adGUID: return MergeKeyKind::Guid;
    case adChar: case adVarChar: case adLongVarChar: case adWChar: case adVarWChar: case adLongVarWChar:
      // datetime2 and time(n) come as text of fixed width: their text order is their time order.
      if (column.typeName.compare(QLatin1String("datetime2"), Qt::CaseInsensitive) == 0 ||
          column.typeName.compare(QLatin1String("time"), Qt::CaseInsensitive) == 0)
        return MergeKeyKind::TemporalText;
      if (collation.contains(QLatin1String("_BIN2"), Qt::CaseInsensitive)) return MergeKeyKind::BinaryText;
      return MergeKeyKind::None;
    default: return MergeKeyKind::None;
  }
}

int CompareBinaryKeys(QByteArrayView a, QByteArrayView b) {
  const qsizetype n = qMin(a.size(), b.size());
  const int c = n > 0 ? std::memcmp(a.data(), b.data(), size_t(n)) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  // The longer one against the padding: greater unless its rest is all 0x00.
  const QByteArrayView rest = a.size() > n ? a.sliced(n) : b.sliced(n);
  for (char ch : rest)
    if (ch != 0) return a.size() > n ? 1 : -1;
  return 0;
}

int CompareCodePoints(QStringView a, QStringView b) {
  const qsizetype n = qMin(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x == y) continue;
    // Surrogates stand for code points above every other unit.
    if (x >= 0xD800 && x <= 0xDFFF) x = char16_t(x + 0x2000);
    else if (x >= 0xE000) x = char16_t(x - 0x800);
    if (y >= 0xD800 && y <= 0xDFFF) y = char16_t(y + 0x2000);
    else if (y >= 0xE000) y = char16_t(y - 0x800);
    return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

// The 16 bytes of a uniqueidentifier text, in its storage order.
bool GuidBytes(QStringView s, uchar* out) {
  int digits = 0;
  uchar text[16] = {};
  for (QChar c : s) {
    if (c == u'{' || c == u'}' || c == u'-') continue;
    const int v = c.isDigit() ? c.unicode() - u'0'
                  : (c >= u'a' && c <= u'f') ? c.unicode() - u'a' + 10
                  : (c >= u'A' && c <= u'F') ? c.unicode() - u'A' + 10
                                            : -1;
    if (v < 0 || c.unicode() > 0x7F || digits >= 32) return false;
    text[digits / 2] = uchar(text[digits / 2] | (digits % 2 ? v : v << 4));
    ++digits;
  }
  if (digits != 32) return false;
  // The text shows the first three groups as little-endian numbers.
  static const int kFromText[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) out[i] = text[kFromText[i]];
  return true;
}

}  // namespace

int CompareGuidTexts(QStringView a, QStringView b, bool* ok) {
  uchar x[16], y[16];
  *ok = GuidBytes(a, x) && GuidBytes(b, y);
  if (!*ok) return 0;
  static const int kOrder[16] = {10, 11, 12, 13, 14, 15, 8, 9, 6, 7, 4, 5, 0, 1, 2, 3};
  for (int i : kOrder)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

int CompareCanonicalDecimals(QStringView a, QStringView b) {
  const bool na = a.startsWith(u'-'), nb = b.startsWith(u'-');
  if (na != nb) return na ? -1 : 1;
  if (na) {
    a = a.mid(1);
    b = b.mid(1);
  }
  const qsizetype da = a.indexOf(u'.'), db = b.indexOf(u'.');
  const QStringView ia = da < 0 ? a : a.first(da), ib = db < 0 ? b : b.first(db);
  const QStringView fa = da < 0 ? QStringView() : a.mid(da + 1), fb = db < 0 ? QStringView() : b.mid(db + 1);
  int c = 0;
  if (ia.size() != ib.size()) c = ia.size() < ib.size() ? -1 : 1;
  else if (const int w = ia.compare(ib); w != 0) c = w < 0 ? -1 : 1;
  else if (const int f = fa.compare(fb); f != 0) c = f < 0 ? -1 : 1;  // no trailing zeros: text order is value order
  return na ? -c : c;
}
