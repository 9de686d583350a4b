/*
 * Backs the controls for how the transcript and subtitles look: label texts, colour and font
 * choices, a sample line and the model the view binds to. The model keeps no copy of the settings.
 * Getters read the desktop store, or the defaults when there is none, and the operations write to
 * the store and do nothing without one. A write does not emit changed itself; the view hears of it
 * through the store's settingsChanged, which setDesktop connects.
 */
#include "transcript_display.h"

#include "QuorDesign/tokens/ice_color.h"

#include <QVariantMap>

#include <cmath>

namespace quor {

namespace TranscriptDisplay {

namespace {
// Rounds halves away from zero, so 12.5 becomes 13 and -12.5 becomes -13. NaN and infinities
// become 0, since llround has no defined result for them.
long long roundedAway(double value) {
  if (!std::isfinite(value)) return 0;
  // Beyond this a double has no fraction left to round, and llround would overflow.
  if (std::abs(value) > 9.0e15)
    return value < 0 ? -9'000'000'000'000'000LL : 9'000'000'000'000'000LL;
  return std::llround(value);
}
}  // namespace

QString sizeText(double size) { return QString::number(roundedAway(size)) + QStringLiteral(" pt"); }

// Takes a fraction, not a percentage: 0.625 becomes 62.5 and shows as "63 %".
QString opacityText(double opacity) {
  return QString::number(roundedAway(opacity * 100.0)) + QStringLiteral(" %");
}

// Built once on first use and never changed, so references to its entries stay valid. The order
// here is the order swatchItems returns, and the ids are what colour() reports and selectColour
// accepts.
const QList<ColourSwatch>& swatches() {
  static const QList<ColourSwatch> all{
      {QStringLiteral("ink"), MeetingColour::defaultColour,
       QStringLiteral("desktop.display.colour.ink")},
      {QStringLiteral("teal"), MeetingColour::teal, QStringLiteral("desktop.display.colour.teal")},
      {QStringLiteral("blue"), MeetingColour::blue, QStringLiteral("desktop.display.colour.blue")},
      {QStringLiteral("green"), MeetingColour::green,
       QStringLiteral("desktop.display.colour.green")},
      {QStringLiteral("purple"), MeetingColour::purple,
       QStringLiteral("desktop.display.colour.purple")},
  };
  return all;
}

QColor swatchFill(MeetingColour colour) {
  switch (colour) {
    case MeetingColour::teal:
      return QColor(0, 111, 128);
    case MeetingColour::blue:
      return QColor(31, 79, 216);
    case MeetingColour::green:
      return QColor(27, 122, 46);
    case MeetingColour::purple:
      return QColor(122, 47, 208);
    // Covers defaultColour, the ink swatch, as well as any colour without a case of its own.
    default:
      return QColor(32, 55, 77);
  }
}

// The inverse of fontForKey; the two must change together. Note that monospace is spelled "mono"
// in the key.
QString fontKey(MeetingFont font) {
  switch (font) {
    case MeetingFont::serif:
      return QStringLiteral("serif");
    case MeetingFont::monospace:
      return QStringLiteral("mono");
    case MeetingFont::defaultFont:
      break;
  }
  return QStringLiteral("system");
}

std::optional<MeetingFont> fontForKey(const QString& key) {
  if (key == u"system") return MeetingFont::defaultFont;
  if (key == u"serif") return MeetingFont::serif;
  if (key == u"mono") return MeetingFont::monospace;
  // An unknown key is not turned into the default font, so selectFont can ignore it and leave the
  // stored choice alone.
  return std::nullopt;
}

}  // namespace TranscriptDisplay

namespace TranscriptDisplaySample {

const CaptionText& original() {
  static const CaptionText text{
      QStringLiteral("When we understand the context, we understand each other better."),
      LanguageCode("en")};
  return text;
}

const CaptionText& translation() {
  static const CaptionText text{
      QStringLiteral("Khi hiểu được ngữ cảnh, chúng ta sẽ hiểu nhau hơn."), LanguageCode("vi")};
  return text;
}

// The samples are reached through functions with local statics, so this line can be built from the
// other two without depending on initialisation order.
const design::SubtitleLine& subtitleLine() {
  static const design::SubtitleLine line{QStringLiteral("preview"), original(), translation(),
                                         false};
  return line;
}

}  // namespace TranscriptDisplaySample

TranscriptDisplayModel::TranscriptDisplayModel(QObject* parent) : QObject(parent) {}

void TranscriptDisplayModel::setDesktop(DesktopSettingsStore* desktop) {
  if (desktop_ == desktop) return;
  disconnect(connection_);
  desktop_ = desktop;
  if (desktop_) {
    connection_ = connect(desktop_, &DesktopSettingsStore::settingsChanged, this,
                          &TranscriptDisplayModel::changed);
  }
  emit changed();
}

bool TranscriptDisplayModel::showOriginal() const {
  return desktop_ ? desktop_->settings().transcript.showOriginal : true;
}
double TranscriptDisplayModel::size() const {
  return desktop_ ? desktop_->settings().transcript.size : TranscriptStyle{}.size;
}
double TranscriptDisplayModel::opacity() const {
  return desktop_ ? desktop_->settings().subtitleOpacity : DesktopSettings::defaultSubtitleOpacity;
}
QString TranscriptDisplayModel::fontKey() const {
  return TranscriptDisplay::fontKey(desktop_ ? desktop_->settings().transcript.font
                                             : MeetingFont::defaultFont);
}
QString TranscriptDisplayModel::colour() const {
  const MeetingColour stored =
      desktop_ ? desktop_->settings().transcript.colour : MeetingColour::defaultColour;
  // Translates the stored colour back to a swatch id, so that the view can mark the current
  // choice.
  for (const auto& swatch : TranscriptDisplay::swatches()) {
    if (swatch.colour == stored) return swatch.id;
  }
  return {};  // a colour no swatch offers
}

QVariantList TranscriptDisplayModel::swatchItems() const {
  QVariantList items;
  for (const auto& swatch : TranscriptDisplay::swatches()) {
    items.append(
        QVariantMap{{QStringLiteral("id"), swatch.id},
                    {QStringLiteral("nameKey"), swatch.nameKey},
                    {QStringLiteral("fill"), TranscriptDisplay::swatchFill(swatch.colour)}});
  }
  return items;
}

void TranscriptDisplayModel::toggleShowOriginal() {
  if (!desktop_) return;
  // The flip reads the value inside the update, so it acts on the very settings being changed.
  desktop_->update(
      [](DesktopSettings& s) { s.transcript.showOriginal = !s.transcript.showOriginal; });
}

void TranscriptDisplayModel::selectFont(const QString& key) {
  const auto font = TranscriptDisplay::fontForKey(key);
  if (!desktop_ || !font) return;
  desktop_->update([font](DesktopSettings& s) { s.transcript.font = *font; });
}

// An id that matches no swatch changes nothing.
void TranscriptDisplayModel::selectColour(const QString& swatchId) {
  if (!desktop_) return;
  for (const auto& swatch : TranscriptDisplay::swatches()) {
    if (swatch.id == swatchId) {
      desktop_->update([&swatch](DesktopSettings& s) { s.transcript.colour = swatch.colour; });
      return;
    }
  }
}

void TranscriptDisplayModel::setSize(double size) {
  // Only NaN and infinities are turned away here; any finite size is passed to the store as given,
  // with no range applied.
  if (!desktop_ || !std::isfinite(size)) return;
  desktop_->update([size](DesktopSettings& s) { s.transcript.size = size; });
}

void TranscriptDisplayModel::setOpacity(double opacity) {
  if (!desktop_ || !std::isfinite(opacity)) return;
  desktop_->update([opacity](DesktopSettings& s) { s.subtitleOpacity = opacity; });
}

void TranscriptDisplayModel::resetToDefaults() {
  if (!desktop_) return;
  // Assigning a fresh style resets showOriginal, size, font and colour at once. The subtitle
  // opacity lies outside that struct and needs its own update.
  desktop_->update([](DesktopSettings& s) { s.transcript = TranscriptStyle{}; });
  desktop_->update(
      [](DesktopSettings& s) { s.subtitleOpacity = DesktopSettings::defaultSubtitleOpacity; });
}

}  // namespace quor
