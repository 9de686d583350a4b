#pragma once

// The assistant's system prompt, sent with every question, and the English language names it is
// written with.
//
//   QString prompt = AssistantPrompts::chatSystemPrompt(AssistantPrompts::englishName(u"vi"_qs));

#include <QString>

namespace quor {

struct AssistantPrompts {
  AssistantPrompts() = delete;

  // Six lines joined by single line feeds; line 2 holds the one "%@" placeholder.
  static const QString chatTemplate;
  // Longest system prompt, in user-perceived characters (grapheme clusters).
  static constexpr qsizetype maxPromptCharacters = 2000;

  // The template with every "%@" replaced by the name, cut to maxPromptCharacters.
  static QString chatSystemPrompt(const QString& uiLanguageEnglishName);
  // The language's name in English ("vi" gives "Vietnamese"); the code itself when no name is
  // known for it.
  static QString englishName(const QString& ofLanguage);
};

}  // namespace quor
