/*
 * Translates HTTP methods to their wire names and back through one table, so a new method needs a
 * row here.
 */
#include "api/endpoint.h"

namespace quor {

constexpr EnumCase<HTTPMethod> kHTTPMethods[] = {
    {HTTPMethod::get, u"GET"},
    {HTTPMethod::post, u"POST"},
    {HTTPMethod::delete_, u"DELETE"},
};

QString toString(HTTPMethod method) { return enumName(kHTTPMethods, method); }

template <>
std::optional<HTTPMethod> fromString<HTTPMethod>(QStringView text) {
  return enumCase(kHTTPMethods, text);
}

}  // namespace quor
