/*
 * Answers the two drop-downs from a pair of cached option lists, built together at the first read
 * of either and rebuilt at once on later changes to what they are made from. The chosen ids are
 * not cached: each read goes to the session's languages model, so pairChanged is all that is
 * needed to refresh them. The select calls and swap write to that model and emit nothing
 * themselves; its own signals come back through the connections made in setSession. With no
 * session the source reads as automatic, the target as empty, and writes are ignored.
 */
#include "language_bar_model.h"

#include "QuorFeatures/settings/language_names.h"
#include "QuorFeatures/workspace/language_bar_options.h"

namespace quor {

namespace {

constexpr auto kAutoDetectKey = "desktop.autoDetect";

QVariantList items(const QList<design::IceSelectOption>& options) {
  QVariantList out;
  out.reserve(options.size());
  for (const auto& option : options) {
    out.append(
        QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("title"), option.title}});
  }
  return out;
}

}  // namespace

LanguageBarModel::LanguageBarModel(QObject* parent) : QObject(parent) {}

QVariantList LanguageBarModel::sourceOptions() const {
  if (!optionsRead_) buildOptions();
  return sourceOptions_;
}

QVariantList LanguageBarModel::targetOptions() const {
  if (!optionsRead_) buildOptions();
  return targetOptions_;
}

void LanguageBarModel::setSession(LiveSessionModel* session) {
  if (session_ == session) return;
  // These connections start at the old session's languages model, not at the session itself, so
  // their handles are kept to undo them. Left in place, they would let the old session go on
  // refreshing the bar.
  for (const auto& connection : connections_) disconnect(connection);
  connections_.clear();
  session_ = session;
  if (session) {
    LanguagesModel* languages = &session->languages();
    connections_ = {
        connect(languages, &LanguagesModel::sourceChanged, this, &LanguageBarModel::pairChanged),
        connect(languages, &LanguagesModel::targetChanged, this, &LanguageBarModel::pairChanged),
        connect(languages, &LanguagesModel::recentChanged, this, &LanguageBarModel::rebuildOptions),
    };
  }
  // session_ already holds the new value here, so whoever reads the ids in answer to these signals
  // gets the new session's pair.
  emit sessionChanged();
  emit pairChanged();
  rebuildOptions();
}

void LanguageBarModel::setLocalizer(Localizer* localizer) {
  if (localizer_ == localizer) return;
  if (localizer_) disconnect(localizer_, nullptr, this, nullptr);
  localizer_ = localizer;
  // The automatic option is titled in the interface language.
  if (localizer) {
    connect(localizer, &Localizer::languageChanged, this, &LanguageBarModel::rebuildOptions);
  }
  emit localizerChanged();
  rebuildOptions();
}

void LanguageBarModel::rebuildOptions() {
  if (!optionsRead_) return;
  // The old lists are kept to compare by value: a rebuild that gives the same ids and titles in
  // the same order emits nothing.
  const QVariantList source = sourceOptions_;
  const QVariantList target = targetOptions_;
  buildOptions();
  if (source != sourceOptions_ || target != targetOptions_) emit optionsChanged();
}

void LanguageBarModel::buildOptions() const {
  // Never goes back to false: once a view has read the options, each later change rebuilds them.
  optionsRead_ = true;
  const QString locale = LanguageNames::currentLocale();
  const QList<LanguageCode> recent =
      session_ ? session_->languages().recent() : QList<LanguageCode>{};
  const auto codes = LanguageBar::languageCodes(recent, LanguageCatalog::soniox(), locale);
  const QString key = QString::fromLatin1(kAutoDetectKey);
  const QString autoTitle = localizer_ ? localizer_->text(key) : key;
  sourceOptions_ = items(LanguageBar::sourceOptions(codes, autoTitle, locale));
  targetOptions_ = items(LanguageBar::targetOptions(codes, locale));
}

QString LanguageBarModel::sourceID() const {
  return session_ ? LanguageBar::selectedSourceID(session_->languages().pair().source)
                  : QString::fromLatin1(LanguageBar::kAutoID);
}

QString LanguageBarModel::targetID() const {
  return session_ ? session_->languages().pair().target.rawValue : QString();
}

bool LanguageBarModel::sourceIsAuto() const {
  return !session_ || session_->languages().pair().source.isAuto();
}

void LanguageBarModel::selectSource(const QString& id) {
  if (session_) session_->languages().setSource(LanguageBar::sourceForOption(id));
}

void LanguageBarModel::selectTarget(const QString& code) {
  // An empty code is dropped, since the target has no automatic choice for it to stand for.
  if (session_ && !code.isEmpty()) session_->languages().setTarget(LanguageCode::fromRaw(code));
}

void LanguageBarModel::swap() {
  if (session_) session_->languages().swap();
}

}  // namespace quor
