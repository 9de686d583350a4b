#pragma once

// The speech service's tokens as the app's transcript tokens, without its control tokens.

#include "QuorRealtime/protocol/soniox_message.h"
#include "core/session/transcript_types.h"

#include <QList>
#include <QStringView>

namespace quor {

class SonioxTokenMapper {
 public:
  SonioxTokenMapper() = delete;

  static QList<TranscriptToken> map(const QList<SonioxToken>& tokens);

  // The whole text is "<", one or more of a to z, ">" (such as "<end>").
  static bool isControlToken(QStringView text);
};

}  // namespace quor
