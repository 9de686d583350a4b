#include "api/endpoint.h"

namespace quor {

QString toString(HTTPMethod method) {
  switch (method) {
    case HTTPMethod::get:
      return QStringLiteral("GET");
    case HTTPMethod::post:
      return QStringLiteral("POST");
    case HTTPMethod::delete_:
      return QStringLiteral("DELETE");
  }
  return QStringLiteral("GET");
}

template <>
std::optional<HTTPMethod> fromString<HTTPMethod>(QStringView text) {
  if (text == u"GET") return HTTPMethod::get;
  if (text == u"POST") return HTTPMethod::post;
  if (text == u"DELETE") return HTTPMethod::delete_;
  return std::nullopt;
}

}  // namespace quor
