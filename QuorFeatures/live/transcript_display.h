#pragma once

// The transcript display drawer's values: the texts beside its sliders, the colour swatches it
// offers, the fixed sample captions of its previews, and the model through which its controls
// write the desktop settings (every write is saved at once; nothing is undone on close).

#include "QuorDesign/subtitle/subtitle_types.h"
#include "QuorFeatures/settings/meeting_display.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "core/session/transcript_types.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace quor {

namespace TranscriptDisplay {

// "19 pt": rounded half away from zero.
QString sizeText(double size);
// "30 %": the opacity times 100, rounded the same way.
QString opacityText(double opacity);

struct ColourSwatch {
  QString id;
  MeetingColour colour;
  QString nameKey;
  bool operator==(const ColourSwatch&) const = default;
};
// ink, teal, blue, green, purple.
const QList<ColourSwatch>& swatches();
// The caption colour of that name; ink for every other colour.
QColor swatchFill(MeetingColour colour);

// The fonts in chip order with their identifier keys ("system", "serif", "mono").
QString fontKey(MeetingFont font);
std::optional<MeetingFont> fontForKey(const QString& key);

}  // namespace TranscriptDisplay

namespace TranscriptDisplaySample {
const CaptionText& original();
const CaptionText& translation();
// id "preview", both samples, not live.
const design::SubtitleLine& subtitleLine();
}  // namespace TranscriptDisplaySample

class TranscriptDisplayModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quor::DesktopSettingsStore* desktop READ desktop WRITE setDesktop NOTIFY changed)
  Q_PROPERTY(bool showOriginal READ showOriginal NOTIFY changed)
  Q_PROPERTY(double size READ size NOTIFY changed)
  Q_PROPERTY(double opacity READ opacity NOTIFY changed)
  Q_PROPERTY(QString fontKey READ fontKey NOTIFY changed)
  Q_PROPERTY(QString colour READ colour NOTIFY changed)
  Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
  Q_PROPERTY(QString opacityText READ opacityText NOTIFY changed)
  // [{id, colour, nameKey, fill}]
  Q_PROPERTY(QVariantList swatches READ swatchItems CONSTANT)
  Q_PROPERTY(QString sampleOriginal READ sampleOriginal CONSTANT)
  Q_PROPERTY(QString sampleTranslation READ sampleTranslation CONSTANT)

 public:
  explicit TranscriptDisplayModel(QObject* parent = nullptr);

  DesktopSettingsStore* desktop() const { return desktop_; }
  void setDesktop(DesktopSettingsStore* desktop);

  bool showOriginal() const;
  double size() const;
  double opacity() const;
  QString fontKey() const;
  QString colour() const;
  QString sizeText() const { return TranscriptDisplay::sizeText(size()); }
  QString opacityText() const { return TranscriptDisplay::opacityText(opacity()); }
  QVariantList swatchItems() const;
  QString sampleOriginal() const { return TranscriptDisplaySample::original().text; }
  QString sampleTranslation() const { return TranscriptDisplaySample::translation().text; }

  Q_INVOKABLE void toggleShowOriginal();
  Q_INVOKABLE void selectFont(const QString& key);
  // A swatch id ("ink", "teal", ...).
  Q_INVOKABLE void selectColour(const QString& swatchId);
  Q_INVOKABLE void setSize(double size);
  Q_INVOKABLE void setOpacity(double opacity);
  // Two writes, both saved, whether or not anything differs.
  Q_INVOKABLE void resetToDefaults();

 signals:
  void changed();

 private:
  QPointer<DesktopSettingsStore> desktop_;
  QMetaObject::Connection connection_;
};

}  // namespace quor
