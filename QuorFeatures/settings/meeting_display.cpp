/*
 * Converts the caption display settings to and from JSON and works out how a single caption is
 * drawn. There are two ways in: fromJson stops at the first bad member, while read replaces bad
 * members one by one with defaults and hands their stored form to the document. Neither limits the
 * font size; look does that when a caption is drawn, so an out-of-range size stays in the settings
 * as stored. classicLook builds on look and adds the line with the original text.
 */
#include "meeting_display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace quor {

namespace {

// These tables serve both directions, writing and reading. The strings are the stored form: after
// a change to one, settings saved with the old string no longer read as that value.
constexpr EnumCase<MeetingFont> kFonts[] = {
    {MeetingFont::defaultFont, u"default"},
    {MeetingFont::serif, u"serif"},
    {MeetingFont::monospace, u"monospace"},
};
constexpr EnumCase<MeetingColour> kColours[] = {
    {MeetingColour::defaultColour, u"default"},
    {MeetingColour::teal, u"teal"},
    {MeetingColour::blue, u"blue"},
    {MeetingColour::green, u"green"},
    {MeetingColour::orange, u"orange"},
    {MeetingColour::purple, u"purple"},
    {MeetingColour::red, u"red"},
};
constexpr EnumCase<MeetingLayout> kLayouts[] = {
    {MeetingLayout::conversation, u"conversation"},
    {MeetingLayout::classic, u"classic"},
};

// A value that is no string and a string that names no case both give nothing, so the lenient
// reader treats them alike.
template <typename E>
std::optional<E> enumFromJson(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return fromString<E>(json::toQString(v));
}

// The strict counterpart of enumFromJson: requireString's error is passed on as it is, and a
// string that names no case becomes a data error carrying the key and the text.
template <typename E>
Decoded<E> requireEnum(const Json& object, std::string_view key) {
  auto text = json::requireString(object, key);
  if (!text) return std::unexpected(text.error());
  if (auto e = fromString<E>(*text)) return *e;
  return std::unexpected(json::dataCorrupted("member \"" + std::string(key) +
                                             "\" has an unknown value " + text->toStdString()));
}

// Halves go up for the positive sizes used here: 16.5 becomes 17.
double roundHalfAway(double v) { return std::round(v); }

// Members are read independently, so a bad colour does not cost the stored size. The fallback
// differs by caption: size 35 for the latest, 22 for the earlier ones.
MeetingTextStyle readStyle(const MemberReader& reader, MeetingTextStyle fallback) {
  MeetingTextStyle s;
  s.size = reader.read("size", fallback.size, json::asDouble, [](double d) { return d; });
  s.font = reader.read("font", fallback.font, enumFromJson<MeetingFont>,
                       [](MeetingFont f) { return toString(f).toStdString(); });
  s.colour = reader.read("colour", fallback.colour, enumFromJson<MeetingColour>,
                         [](MeetingColour c) { return toString(c).toStdString(); });
  return s;
}

}  // namespace

QString toString(MeetingFont font) { return enumName(kFonts, font); }
template <>
std::optional<MeetingFont> fromString<MeetingFont>(QStringView text) {
  return enumCase(kFonts, text);
}
QString toString(MeetingColour colour) { return enumName(kColours, colour); }
template <>
std::optional<MeetingColour> fromString<MeetingColour>(QStringView text) {
  return enumCase(kColours, text);
}
QString toString(MeetingLayout layout) { return enumName(kLayouts, layout); }
template <>
std::optional<MeetingLayout> fromString<MeetingLayout>(QStringView text) {
  return enumCase(kLayouts, text);
}

// The keys written here must match those in fromJson and readStyle, and the list of known members
// in MeetingDisplay::read.
Json MeetingTextStyle::toJson() const {
  return Json{{"size", size},
              {"font", toString(font).toStdString()},
              {"colour", toString(colour).toStdString()}};
}

Decoded<MeetingTextStyle> MeetingTextStyle::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("text style is not an object"));
  auto size = json::requireNumber<double>(value, "size");
  if (!size) return std::unexpected(size.error());
  auto font = requireEnum<MeetingFont>(value, "font");
  if (!font) return std::unexpected(font.error());
  auto colour = requireEnum<MeetingColour>(value, "colour");
  if (!colour) return std::unexpected(colour.error());
  return MeetingTextStyle{*size, *font, *colour};
}

Json MeetingDisplay::toJson() const {
  return Json{{"latest", latest.toJson()},
              {"earlier", earlier.toJson()},
              {"scrollSync", scrollSync},
              {"layout", toString(layout).toStdString()}};
}

Decoded<MeetingDisplay> MeetingDisplay::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("display is not an object"));
  MeetingDisplay d;
  // The pointers let one loop fill both styles. On an error the partly filled d is dropped and the
  // caller gets only the error.
  for (auto [key, style] : {std::pair{"latest", &d.latest}, std::pair{"earlier", &d.earlier}}) {
    const Json* member = json::member(value, key);
    if (!member) return std::unexpected(json::keyNotFound(key));
    auto s = MeetingTextStyle::fromJson(*member);
    if (!s) return std::unexpected(s.error());
    *style = *s;
  }
  auto sync = json::requireBool(value, "scrollSync");
  if (!sync) return std::unexpected(sync.error());
  d.scrollSync = *sync;
  auto layout = requireEnum<MeetingLayout>(value, "layout");
  if (!layout) return std::unexpected(layout.error());
  d.layout = *layout;
  return d;
}

MeetingDisplay MeetingDisplay::read(const MemberReader& reader) {
  const MeetingDisplay defaults;
  MeetingDisplay d;
  // A member newly read below has to be added to this list too, or it would also be kept as
  // unknown.
  reader.document().keepUnknown(reader.path(), reader.object(),
                                {"latest", "earlier", "scrollSync", "layout"});
  for (auto [key, style, fallback] : {std::tuple{"latest", &d.latest, defaults.latest},
                                      std::tuple{"earlier", &d.earlier, defaults.earlier}}) {
    const Json* member = reader.find(key);
    // There are three cases: an object is read member by member, any other value is handed to the
    // document together with the default, and a missing member leaves the default that d started
    // with.
    if (member && member->is_object()) {
      const MemberReader inner(*member, reader.document(), reader.pathOf(key));
      *style = readStyle(inner, fallback);
      reader.document().keepUnknown(reader.pathOf(key), *member, {"size", "font", "colour"});
    } else if (member) {
      reader.document().keep(reader.pathOf(key), *member, fallback.toJson());
    }
  }
  d.scrollSync =
      reader.read("scrollSync", defaults.scrollSync, json::asBool, [](bool b) { return b; });
  d.layout = reader.read("layout", defaults.layout, enumFromJson<MeetingLayout>,
                         [](MeetingLayout l) { return toString(l).toStdString(); });
  return d;
}

CaptionLook MeetingDisplay::look(CaptionRole role, bool isLive, bool compact) const {
  const bool isLatest = role == CaptionRole::latest;
  const MeetingTextStyle& style = isLatest ? latest : earlier;
  double size = std::clamp(style.size, minSize, maxSize);
  // Compact scaling turns the default 35 into 29 and 22 into 20. It follows the clamp, so a
  // compact size may fall below minSize: a latest caption of 14 gives 11.6, rounded to 12.
  if (compact) size = roundHalfAway(isLatest ? size * 29 / 35 : size * 20 / 22);

  CaptionLook look{size, style.font, CaptionInk::muted(), false};
  // A chosen colour is used for live and final text alike, so italics mark the live latest
  // caption. With the default colour the ink does this instead: panelFinal for a finished latest
  // caption, muted for a live or earlier one.
  if (style.colour != MeetingColour::defaultColour) {
    look.ink = CaptionInk::palette(style.colour);
    look.italic = isLatest && isLive;
  } else if (isLatest && !isLive) {
    look.ink = CaptionInk::panelFinal();
  }
  return look;
}

ClassicRowLook MeetingDisplay::classicLook(bool isLatest, bool isLive, bool compact) const {
  const CaptionLook base =
      look(isLatest ? CaptionRole::latest : CaptionRole::earlier, isLive, compact);
  ClassicRowLook row;
  row.translation = base;
  // Applies to finished earlier captions in the default colour, which look leaves muted. In a
  // classic row the muted ink then belongs to the original line and the translation stands out.
  if (!isLive && base.ink == CaptionInk::muted()) row.translation.ink = CaptionInk::panelFinal();
  // Three quarters of the translation's final size, compact scaling included: 35 gives 26.25, so
  // 26; 14 gives 10.5, rounded to 11 and raised to the minimum of 12.
  row.original.size =
      std::max(roundHalfAway(classicOriginalRatio * base.size), classicOriginalMinSize);
  row.original.font = base.font;
  row.original.ink = CaptionInk::muted();
  row.original.italic = false;
  return row;
}

}  // namespace quor
