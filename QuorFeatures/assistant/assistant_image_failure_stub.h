#pragma once

// Stand-in for the photo failure type until the assistant's failure header exists; only what the
// photo tray uses.

#include "api/api_error.h"

#include <optional>

namespace quor {

enum class AssistantImageFailure {
  network,
  rateLimited,
  storageUnavailable,
  invalid,
  cannotSend,
  tooMany
};

inline const char* toString(AssistantImageFailure failure) {
  switch (failure) {
    case AssistantImageFailure::network:
      return "network";
    case AssistantImageFailure::rateLimited:
      return "rateLimited";
    case AssistantImageFailure::storageUnavailable:
      return "storageUnavailable";
    case AssistantImageFailure::invalid:
      return "invalid";
    case AssistantImageFailure::cannotSend:
      return "cannotSend";
    case AssistantImageFailure::tooMany:
      return "tooMany";
  }
  return "network";
}

// None when the error means that the account is no longer accepted.
inline std::optional<AssistantImageFailure> imageFailure(const APIError& error) {
  using F = AssistantImageFailure;
  if (const auto* server = error.as<APIError::Server>()) {
    if (server->code == u"STORAGE_UPLOAD_FAILED") return F::network;
    if (server->status == 503) {
      return server->code == u"IMAGE_STORAGE_UNAVAILABLE" ? F::storageUnavailable : F::network;
    }
    if (server->status == 429) return F::rateLimited;
    if (server->status >= 500) return F::network;
    if (server->status == 401 || server->status == 403) return std::nullopt;
    if (server->status == 422) return F::invalid;
    return F::network;
  }
  if (error.as<APIError::AccountDeletion>() || error.as<APIError::Unauthorized>()) {
    return std::nullopt;
  }
  return F::network;
}

}  // namespace quor
