#pragma once

// The shared library of ready-made quick prompts, and telling the backend one was copied.

#include "api/api_client.h"
#include "api/endpoint.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace quor {

struct FastActionLibraryItem {
  std::int64_t id = 0;
  QString icon;
  QString name;
  QString description;
  QString prompt;
  std::int64_t usageCount = 0;

  static Decoded<FastActionLibraryItem> fromJson(const Json& value);
  bool operator==(const FastActionLibraryItem&) const = default;
};

struct FastActionLibrary {
  static constexpr std::string_view kTypeName = "FastActionLibrary";
  QList<FastActionLibraryItem> actions;

  static Decoded<FastActionLibrary> fromJson(const Json& value);
  bool operator==(const FastActionLibrary&) const = default;
};

struct FastActionUsageCount {
  static constexpr std::string_view kTypeName = "FastActionUsageCount";
  std::int64_t usageCount = 0;

  static Decoded<FastActionUsageCount> fromJson(const Json& value);
  bool operator==(const FastActionUsageCount&) const = default;
};

struct ListFastActionLibrary : Endpoint {
  using Response = FastActionLibrary;
  ListFastActionLibrary();
};

struct AddFastActionFromLibrary : Endpoint {
  using Response = FastActionUsageCount;
  explicit AddFastActionFromLibrary(std::int64_t id);
};

// At most this many items are handed on.
inline constexpr qsizetype kFastActionLibraryLimit = 200;

// The items with a non-empty name and prompt, in the server's order, the first 200 of them.
QCoro::Task<APIResult<QList<FastActionLibraryItem>>> fastActionLibrary(const APIClient& api);
// The item's new usage count.
QCoro::Task<APIResult<std::int64_t>> addFastActionFromLibrary(const APIClient& api,
                                                              std::int64_t id);

}  // namespace quor
