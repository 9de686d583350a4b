/*
 * Builds the two token sources as function objects that share ownership of the provider or the
 * reader they ask. Both look up their source at each call, so a token renewed there, or a store
 * set late, shows at the next call.
 */
#include "api/auth/identity_functions.h"

namespace quor {

std::function<QCoro::Task<BearerResult>(bool)> bearerFunction(
    std::shared_ptr<AuthProviding> provider) {
  return [provider](bool forceRefresh) -> QCoro::Task<BearerResult> {
    // A copy in the frame: the function object may go before the token arrives.
    const std::shared_ptr<AuthProviding> signIn = provider;
    // No provider is a success holding an empty optional, which callers must tell apart from the
    // unexpected branch.
    if (!signIn) co_return std::optional<QString>{};
    auto token = co_await signIn->idToken(forceRefresh);
    if (!token) {
      const auto kind = token.error().kind;
      const bool unreachable =
          kind == AuthError::Kind::network || kind == AuthError::Kind::tooManyRequests;
      co_return std::unexpected(BearerUnavailable{unreachable
                                                      ? BearerUnavailable::Reason::unreachable
                                                      : BearerUnavailable::Reason::unauthorized});
    }
    std::optional<QString> value = *token;
    co_return value;
  };
}

void DeviceTokenReader::setIdentity(std::shared_ptr<DeviceIdentityStore> identity) {
  std::lock_guard guard(lock_);
  identity_ = std::move(identity);
}

// Returns a shared copy, so the caller keeps the store alive and uses it after this lock is
// released.
std::shared_ptr<DeviceIdentityStore> DeviceTokenReader::identity() const {
  std::lock_guard guard(lock_);
  return identity_;
}

std::function<QCoro::Task<std::optional<QString>>()> deviceTokenFunction(
    std::shared_ptr<DeviceTokenReader> reader) {
  return [reader]() -> QCoro::Task<std::optional<QString>> {
    // A null reader and a reader without a store both end as no token.
    const auto identity = reader ? reader->identity() : nullptr;
    std::optional<QString> token = identity ? identity->current() : std::nullopt;
    co_return token;
  };
}

}  // namespace quor
