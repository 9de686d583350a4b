/*
 * Checks the assistant's system prompt and the language names put into it. The tests compare
 * chatSystemPrompt with its template, first for a normal language name and then for one long
 * enough to reach the length limit, and englishName with a table of codes.
 */
#include "core/assistant/assistant_prompts.h"
#include "core/text/text.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace quor;

TEST(SystemPrompt, NamesTheLanguageInItsSecondLine) {
  const QStringList lines = AssistantPrompts::chatTemplate.split(u'\n');
  ASSERT_EQ(lines.size(), 6);
  EXPECT_FALSE(AssistantPrompts::chatTemplate.endsWith(u'\n'));
  EXPECT_EQ(AssistantPrompts::chatTemplate.count(u"%@"_qs), 1);

  const QString prompt = AssistantPrompts::chatSystemPrompt(u"English"_qs);
  const QStringList promptLines = prompt.split(u'\n');
  ASSERT_EQ(promptLines.size(), 6);
  EXPECT_EQ(promptLines[1],
            u"Answer in English unless the user writes in another language and asks you to "
            u"answer in it."_qs);
  // Only the second line may differ from the template, which shows that nothing else is replaced.
  for (int i : {0, 2, 3, 4, 5}) EXPECT_EQ(promptLines[i], lines[i]) << i;
  EXPECT_TRUE(lines[0].startsWith(u"You are QuorTranslate's assistant, inside"));
  EXPECT_TRUE(lines[5].endsWith(u"asking local help or a professional."));
}

TEST(SystemPrompt, IsCutAtTwoThousandCharactersNotUnits) {
  // Each "é" here is two units but one character; the cut never splits one.
  QString name;
  // These 2,000 characters are 4,000 units, and the template text before the name already takes
  // part of the limit, so the cut falls inside the name.
  for (int i = 0; i < 2000; ++i) name += u"e\u0301"_qs;
  const QString prompt = AssistantPrompts::chatSystemPrompt(name);
  EXPECT_EQ(text::graphemeCount(prompt), AssistantPrompts::maxPromptCharacters);
  EXPECT_TRUE(prompt.endsWith(u"e\u0301"_qs));
  EXPECT_TRUE(prompt.startsWith(AssistantPrompts::chatTemplate.section(u'%', 0, 0)));

  const QString shortName = AssistantPrompts::chatSystemPrompt(u"Vietnamese"_qs);
  EXPECT_LT(text::graphemeCount(shortName), 2000);
  EXPECT_TRUE(shortName.endsWith(u"a professional."));
}

TEST(EnglishName, NamesKnownCodesAndKeepsUnknownOnes) {
  struct Row {
    QString code;
    QString name;
  };
  // A region or script after "-" or "_" is dropped when the language is known: "vi-VN" gives
  // "Vietnamese". An unknown code comes back unchanged, including its case.
  const Row rows[] = {
      {u"vi"_qs, u"Vietnamese"_qs},
      {u"en"_qs, u"English"_qs},
      {u"ja"_qs, u"Japanese"_qs},
      {u"vi-VN"_qs, u"Vietnamese"_qs},
      {u"zh-Hans"_qs, u"Chinese"_qs},
      {u"xx"_qs, u"xx"_qs},
      {u"qqq"_qs, u"qqq"_qs},
      {u"!!"_qs, u"!!"_qs},
      {u"en_GB"_qs, u"English"_qs},
      {u"XX"_qs, u"XX"_qs},
      {u""_qs, u""_qs},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(AssistantPrompts::englishName(r.code), r.name) << r.code.toStdString();
  }
}
