#pragma once

// JSON text as strict parsers take it: a lone UTF-16 surrogate escape ("\ud800" without its
// pair) is legal JSON that they refuse, so that one character would cost a whole message.

#include <QByteArray>

namespace quor::pusher {

// The text with every lone surrogate escape replaced by "\ufffd"; other bytes are left as they
// are.
QByteArray withLoneSurrogatesReplaced(const QByteArray& json);

}  // namespace quor::pusher
