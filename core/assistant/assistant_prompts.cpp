/*
 * Fills the reply language into a fixed instruction text and caps the result by user-perceived
 * characters, not by code units. The name to fill in comes from ICU, which looks up a language
 * code in English; a code it cannot name passes through unchanged. The two steps are separate
 * calls: the prompt takes whatever text it is given and does no lookup itself.
 */
#include "core/assistant/assistant_prompts.h"

#include "core/text/text.h"

#include <QByteArray>
#include <QStringList>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quor {

namespace {

// chatTemplate spells this marker out in its own literal, so both must change together or the name
// is not inserted.
const QString kPlaceholder = QStringLiteral("%@");

}  // namespace

const QString AssistantPrompts::chatTemplate =
    QStringList{
        QStringLiteral(
            "You are QuorTranslate's assistant, inside a real-time translation app used by "
            "travellers, by people talking face to face in two languages, and by people "
            "watching videos in another language."),
        QStringLiteral("Answer in %@ unless the user writes in another language and asks you to "
                       "answer in it."),
        QStringLiteral("Be concise and practical. Prefer short paragraphs and short lists."),
        QStringLiteral(
            "When transcript context is given, it is a live conversation captured by the "
            "app. Each line has a timestamp, the original text and, when there is one, its "
            "translation. Use it to answer questions about what was said."),
        QStringLiteral(
            "When photos are given, read any text in them, translate it, and explain its "
            "meaning and any cultural context that matters."),
        QStringLiteral("Do not give medical, legal or safety guarantees. When it matters, suggest "
                       "asking local help or a professional."),
    }
        .join(u'\n');

QString AssistantPrompts::chatSystemPrompt(const QString& uiLanguageEnglishName) {
  QString prompt = chatTemplate;
  prompt.replace(kPlaceholder, uiLanguageEnglishName);
  // Boundaries are UTF-16 offsets that include both ends, so n characters give n + 1 entries.
  // Entry 2000 is where the 2001st character starts, and cutting there cannot split an emoji or a
  // combining sequence.
  const auto bounds = text::graphemeBoundaries(prompt);
  if (static_cast<qsizetype>(bounds.size()) - 1 > maxPromptCharacters) {
    prompt.truncate(bounds[static_cast<size_t>(maxPromptCharacters)]);
  }
  return prompt;
}

QString AssistantPrompts::englishName(const QString& ofLanguage) {
  if (ofLanguage.isEmpty()) return ofLanguage;
  const QByteArray id = ofLanguage.toUtf8();
  const icu::Locale locale(id.constData());
  if (locale.isBogus()) return ofLanguage;
  icu::UnicodeString name;
  // Only the language part is named: "pt-BR" gives "Portuguese", without the region.
  locale.getDisplayLanguage(icu::Locale::getEnglish(), name);
  // The length is passed because ICU's buffer need not be null-terminated.
  const QString text(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
  // Without a name ICU hands back the language subtag itself.
  if (text.isEmpty() ||
      text.compare(QString::fromLatin1(locale.getLanguage()), Qt::CaseInsensitive) == 0) {
    return ofLanguage;
  }
  return text;
}

}  // namespace quor
