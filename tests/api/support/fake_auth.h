#pragma once

// Identity functions for client tests: scripted account tokens and a device token, with a
// record of every request for them.

#include "api/api_client.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace quor::test {

struct FakeAuth {
  struct State {
    // Tokens handed out in order; the last one repeats. Empty gives no token.
    QStringList tokens{QStringLiteral("token-1"), QStringLiteral("token-2")};
    bool fails = false;
    // Why a failing bearer fails.
    BearerUnavailable::Reason failure = BearerUnavailable::Reason::unauthorized;
    std::optional<QString> deviceToken = QStringLiteral("device-1");
    QList<bool> bearerCalls;  // the forceRefresh flag of each call
    int deviceCalls = 0;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  AuthHeaders headers() const {
    auto s = state;
    return AuthHeaders{[s](bool force) -> QCoro::Task<BearerResult> {
                         s->bearerCalls.append(force);
                         if (s->fails) co_return std::unexpected(BearerUnavailable{s->failure});
                         if (s->tokens.isEmpty()) co_return std::optional<QString>{};
                         const QString token =
                             s->tokens.size() > 1 ? s->tokens.takeFirst() : s->tokens.first();
                         co_return std::optional<QString>{token};
                       },
                       [s]() -> QCoro::Task<std::optional<QString>> {
                         ++s->deviceCalls;
                         // A named copy (the g++ 12 coroutine rule, core/async/task.h).
                         std::optional<QString> token = s->deviceToken;
                         co_return token;
                       }};
  }
};

}  // namespace quor::test

#include <ostream>

namespace quor {
// Readable failures in tests.
inline void PrintTo(const APIError& error, std::ostream* os) {
  *os << toString(error).toStdString();
}
}  // namespace quor
