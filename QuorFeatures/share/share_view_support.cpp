/*
 * Turns the plain strings, maps and lists passed in by QML into typed values, hands them to the
 * copy functions and language catalogue, and returns finished texts or rows. The localizer is held
 * by a QPointer, so the texts that need it come back empty before one is set and again after it is
 * destroyed. Names and picker candidates work without it. The clipboard part judges its own
 * success by reading back what it wrote.
 */
#include "QuorFeatures/share/share_view_support.h"

#include "QuorFeatures/settings/language_names.h"
#include "QuorFeatures/share/share_languages_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSet>

namespace quor {

namespace {

// The count is used only when the kind is neither "unknown" nor "notApplied": ("notApplied", 3)
// drops the 3, while an empty or unfamiliar kind with 3 still means three viewers.
ShareViewerCount viewerCount(const QString& kind, int count) {
  if (kind == u"unknown") return ShareViewerCount::unknown();
  if (kind == u"notApplied") return ShareViewerCount::notApplied();
  return ShareViewerCount::count(count);
}

// Order and duplicates are kept. An entry that lacks a key is not skipped: its code is built from
// an empty string and its viewers become 0.
QList<RemovalWarning> warningsOf(const QVariantList& items) {
  QList<RemovalWarning> out;
  for (const auto& item : items) {
    const auto map = item.toMap();
    out.append({LanguageCode::fromRaw(map.value(QStringLiteral("code")).toString()),
                map.value(QStringLiteral("viewers")).toInt()});
  }
  return out;
}

// Rebuilds a failure from its name alone, so the kinds that carry a payload get a default one. A
// name not listed here, the empty one included, ends as rejected.
ShareLanguagesFailure failureOf(const QString& kind) {
  if (kind == u"codeGone") return ShareLanguagesFailure::codeGone({});
  if (kind == u"network") return ShareLanguagesFailure::network({});
  if (kind == u"featureDisabled") return ShareLanguagesFailure::featureDisabled();
  if (kind == u"tooMany") return ShareLanguagesFailure::tooMany();
  if (kind == u"rateLimited") return ShareLanguagesFailure::rateLimited();
  return ShareLanguagesFailure::rejected({});
}

}  // namespace

void ShareTexts::setLocalizer(Localizer* localizer) {
  if (localizer_ == localizer) return;
  localizer_ = localizer;
  emit localizerChanged();
}

QString ShareTexts::name(const QString& code, const QString& language) const {
  return ShareLanguagesCopy::name(LanguageCode::fromRaw(code), language);
}

QString ShareTexts::viewers(const QString& kind, int count, const QString& language) const {
  if (!localizer_) return {};
  return ShareLanguagesCopy::viewers(*localizer_, viewerCount(kind, count), language);
}

QString ShareTexts::rowLabel(const QVariantMap& row, const QString& language) const {
  if (!localizer_) return {};
  // A row without "viewers" yields an empty kind and is therefore read as a count, which is 0 when
  // "count" is missing too.
  const ShareLanguageRow value{LanguageCode::fromRaw(row.value(QStringLiteral("code")).toString()),
                               row.value(QStringLiteral("isDefault")).toBool(),
                               viewerCount(row.value(QStringLiteral("viewers")).toString(),
                                           row.value(QStringLiteral("count")).toInt())};
  return ShareLanguagesCopy::rowLabel(*localizer_, value, language);
}

QString ShareTexts::atMax(int maxLanguages, const QString& language) const {
  return localizer_ ? ShareLanguagesCopy::atMax(*localizer_, maxLanguages, language) : QString();
}

QString ShareTexts::error(const QString& kind, int maxLanguages, const QString& language) const {
  // An empty kind means there is no failure to tell of; it has to stop here, because failureOf
  // would turn it into rejected.
  if (!localizer_ || kind.isEmpty()) return {};
  return ShareLanguagesCopy::error(*localizer_, failureOf(kind), maxLanguages, language);
}

QString ShareTexts::confirmTitle(const QVariantList& warnings, const QString& language) const {
  if (!localizer_) return {};
  return ShareLanguagesCopy::confirmTitle(*localizer_, warningsOf(warnings), language);
}

QString ShareTexts::confirmBody(const QVariantList& warnings, const QString& defaultCode,
                                const QString& language) const {
  if (!localizer_) return {};
  return ShareLanguagesCopy::confirmBody(*localizer_, warningsOf(warnings),
                                         LanguageCode::fromRaw(defaultCode), language);
}

QString ShareTexts::pairNote(const QString& source, const QString& target,
                             const QString& language) const {
  if (!localizer_) return {};
  const QString targetName = ShareLanguagesCopy::name(LanguageCode::fromRaw(target), language);
  // Automatic detection is no language's name: the note says it in words of its own.
  if (source.isEmpty()) {
    return localizer_->textIn(language, QStringLiteral("desktop.share.note.pairAuto %@"),
                              {targetName});
  }
  return localizer_->textIn(
      language, QStringLiteral("desktop.share.note.pair %@ %@"),
      {ShareLanguagesCopy::name(LanguageCode::fromRaw(source), language), targetName});
}

QVariantList ShareTexts::candidates(const QStringList& excluded, const QString& query,
                                    const QString& language) const {
  // The excluded strings are compared with the raw codes exactly, case included; a string that
  // matches no catalogue entry has no effect.
  const QSet<QString> left(excluded.begin(), excluded.end());
  QList<LanguageCode> codes;
  for (const auto& code : LanguageCatalog::soniox()) {
    if (!left.contains(code.rawValue)) codes.append(code);
  }
  // The order follows the names in the given language, so the same codes may be listed differently
  // after the interface language changes.
  LanguageNames::sortByName(codes, language);
  QVariantList out;
  for (const auto& code : LanguageNames::filter(query, codes, language)) {
    const QString title = LanguageNames::nativeName(code);
    const QString local = LanguageNames::localizedName(code, language);
    out.append(QVariantMap{{QStringLiteral("code"), code.rawValue},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("subtitle"), local == title ? QString() : local}});
  }
  return out;
}

bool ShareClipboard::copy(const QString& text) const {
  auto* clipboard = QGuiApplication::clipboard();
  if (!clipboard || text.isEmpty()) return false;
  // Emptied first so that an earlier copy of the same text cannot pass for this one in the
  // comparison below if the new text was not taken.
  clipboard->clear();
  clipboard->setText(text, QClipboard::Clipboard);
  return clipboard->text(QClipboard::Clipboard) == text;
}

}  // namespace quor
