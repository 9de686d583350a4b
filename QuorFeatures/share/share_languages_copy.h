#pragma once

// The words of sharing: language names, viewer texts, row labels, limits, failures, the removal
// confirmation and the share button. Each function takes the interface language to speak in
// ("en", "vi") as its last argument and looks its keys up in that language, not the current one.

#include "core/localization/localizer.h"
#include "core/share/share_values.h"

#include <QList>
#include <QString>

#include <optional>

namespace quor::ShareLanguagesCopy {

QString name(const LanguageCode& code, const QString& language);
QString viewers(const Localizer& l10n, const ShareViewerCount& viewers, const QString& language);
QString rowLabel(const Localizer& l10n, const ShareLanguageRow& row, const QString& language);
QString atMax(const Localizer& l10n, int maxLanguages, const QString& language);
QString error(const Localizer& l10n, const ShareLanguagesFailure& failure, int maxLanguages,
              const QString& language);
QString confirmTitle(const Localizer& l10n, const QList<RemovalWarning>& warnings,
                     const QString& language);
QString confirmBody(const Localizer& l10n, const QList<RemovalWarning>& warnings,
                    const LanguageCode& defaultLanguage, const QString& language);
QString shareButtonLabel(const Localizer& l10n, const QString& language);
// None while the button is enabled.
std::optional<QString> dockHelp(const Localizer& l10n, bool enabled, const QString& language);

// The items joined the way the language lists them ("a, b and c"); ", " when ICU cannot.
QString joinList(const QStringList& items, const QString& language);

}  // namespace quor::ShareLanguagesCopy
