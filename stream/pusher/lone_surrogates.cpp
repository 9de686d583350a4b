#include "stream/pusher/lone_surrogates.h"

namespace quor::pusher {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at i, or -1.
int escapedUnit(const QByteArray& text, qsizetype i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int unit = 0;
  for (qsizetype k = i + 2; k < i + 6; ++k) {
    const int digit = hexValue(text[k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

}  // namespace

QByteArray withLoneSurrogatesReplaced(const QByteArray& text) {
  QByteArray out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.append(text[i++]);
      continue;
    }
    const int unit = escapedUnit(text, i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      // Any other escape is copied whole, so "\\ud800" stays a backslash and text.
      const qsizetype length = unit < 0 ? 2 : 6;
      out.append(text.mid(i, length));
      i += length;
      continue;
    }
    const int next = escapedUnit(text, i + 6);
    if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      out.append(text.mid(i, 12));
      i += 12;
      continue;
    }
    out.append("\\ufffd");
    i += 6;
  }
  return out;
}

}  // namespace quor::pusher
