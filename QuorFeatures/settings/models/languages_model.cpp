/*
 * Exposes the language pair and the recent languages of the shared settings as separately
 * observable values. Changes are written through settings_->update; the store's settingsChanged
 * then leads to publish, which compares the current values with those last shown and signals only
 * what moved. The text variants convert raw codes and use the same path.
 */
#include "languages_model.h"

namespace quor {

LanguagesModel::LanguagesModel(SettingsStore& settings, QList<LanguageCode> catalog,
                               QObject* parent)
    : QObject(parent), settings_(&settings), catalog_(std::move(catalog)) {
  // Taken before connecting, so the first publish reports only changes made after construction.
  // The store is held by pointer and must outlive its use here.
  shownPair_ = pair();
  shownRecent_ = recent();
  connect(&settings, &SettingsStore::settingsChanged, this, &LanguagesModel::publish);
}

void LanguagesModel::setSource(const SourceLanguage& source) {
  settings_->update([&](AppSettings& s) { s.pair.source = source; });
}

void LanguagesModel::setTarget(const LanguageCode& target) {
  settings_->update([&](AppSettings& s) { s.pair.target = target; });
  noteRecent(target);
}

void LanguagesModel::swap() {
  const LanguagePair current = pair();
  const std::optional<LanguageCode> from = current.source.code();
  // An automatic source has no code that could become the target, so the pair stays as it is.
  if (!from) return;
  settings_->update([&](AppSettings& s) {
    // Both sides change in one update, so German to English becomes English to German without an
    // intermediate pair of equal languages being stored.
    s.pair = {SourceLanguage::specific(current.target), *from};
  });
}

// Moves the code to the front without duplicates: noting fr in [de, fr, en] gives [fr, de, en].
// Codes outside the catalogue are ignored, and the oldest entries fall off beyond kRecentLimit.
void LanguagesModel::noteRecent(const LanguageCode& code) {
  if (!catalog_.contains(code)) return;
  QList<LanguageCode> list{code};
  for (const LanguageCode& c : recent()) {
    if (!(c == code)) list.append(c);
  }
  if (list.size() > kRecentLimit) list.resize(kRecentLimit);
  settings_->update([&](AppSettings& s) { s.recentLanguages = list; });
}

void LanguagesModel::setSourceCode(const QString& code) {
  if (code.isEmpty() || code == QLatin1String("auto")) {
    setSource(SourceLanguage::automatic());
  } else {
    setSource(SourceLanguage::specific(LanguageCode::fromRaw(code)));
  }
}

void LanguagesModel::setTargetCode(const QString& code) { setTarget(LanguageCode::fromRaw(code)); }

void LanguagesModel::noteRecentCode(const QString& code) {
  noteRecent(LanguageCode::fromRaw(code));
}

QString LanguagesModel::sourceText() const {
  const std::optional<LanguageCode> code = pair().source.code();
  return code ? code->rawValue : QString();
}

QStringList LanguagesModel::recentTexts() const {
  QStringList out;
  for (const LanguageCode& c : recent()) out.append(c.rawValue);
  return out;
}

void LanguagesModel::publish() {
  const LanguagePair p = pair();
  const QList<LanguageCode> r = recent();
  const bool sourceMoved = !(p.source == shownPair_.source);
  const bool targetMoved = !(p.target == shownPair_.target);
  const bool recentMoved = r != shownRecent_;
  // Stored before the signals, so if a slot changes the settings and publish runs again, it
  // compares with the values already being announced.
  shownPair_ = p;
  shownRecent_ = r;
  if (sourceMoved) emit sourceChanged();
  if (targetMoved) emit targetChanged();
  if (recentMoved) emit recentChanged();
}

}  // namespace quor
