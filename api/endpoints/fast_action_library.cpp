/*
 * Fetches the library of ready-made prompts and reports when one is added. Decoding is strict: a
 * missing or mistyped field in one entry fails the whole library. fastActionLibrary then filters
 * more gently, skipping entries that decoded well but have no name or prompt. Adding an item
 * returns its new usage count.
 */
#include "api/endpoints/fast_action_library.h"

namespace quor {

Decoded<FastActionLibraryItem> FastActionLibraryItem::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  FastActionLibraryItem item;
  auto id = json::requireNumber<std::int64_t>(value, "id");
  if (!id) return std::unexpected(id.error());
  item.id = *id;
  // Each key is paired with a pointer to its field in item, so the four strings share one check;
  // the first bad one ends the decode with its error.
  for (auto [key, target] :
       {std::pair{"icon", &item.icon}, std::pair{"name", &item.name},
        std::pair{"description", &item.description}, std::pair{"prompt", &item.prompt}}) {
    auto text = json::requireString(value, key);
    if (!text) return std::unexpected(text.error());
    *target = *text;
  }
  auto usage = json::requireNumber<std::int64_t>(value, "usageCount");
  if (!usage) return std::unexpected(usage.error());
  item.usageCount = *usage;
  return item;
}

Decoded<FastActionLibrary> FastActionLibrary::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  const Json* actions = json::member(value, "actions");
  if (!actions) return std::unexpected(json::keyNotFound("actions"));
  if (!actions->is_array())
    return std::unexpected(json::typeMismatch("member \"actions\" is not an array"));
  FastActionLibrary library;
  for (const Json& entry : *actions) {
    auto item = FastActionLibraryItem::fromJson(entry);
    // One bad entry discards those already read, so a caller never gets a partly decoded list.
    if (!item) return std::unexpected(item.error());
    library.actions.append(std::move(*item));
  }
  return library;
}

Decoded<FastActionUsageCount> FastActionUsageCount::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  auto usage = json::requireNumber<std::int64_t>(value, "usageCount");
  if (!usage) return std::unexpected(usage.error());
  return FastActionUsageCount{*usage};
}

ListFastActionLibrary::ListFastActionLibrary() {
  method = HTTPMethod::get;
  path = QStringLiteral("/api/ai/fast-actions/library");
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = 262144;
}

AddFastActionFromLibrary::AddFastActionFromLibrary(std::int64_t id) {
  method = HTTPMethod::post;
  // The id travels in the path and no body is set: id 42 gives
  // /api/ai/fast-actions/library/42/add.
  path = QStringLiteral("/api/ai/fast-actions/library/%1/add").arg(id);
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = 4096;
}

QCoro::Task<APIResult<QList<FastActionLibraryItem>>> fastActionLibrary(const APIClient& api) {
  const APIClient client = api;
  auto library = co_await client.send(ListFastActionLibrary());
  if (!library) co_return std::unexpected(library.error());
  QList<FastActionLibraryItem> kept;
  for (auto& item : library->actions) {
    // The limit counts kept items, not those read. If 10 of the first 210 entries lack a name or
    // prompt, reading goes on to the 210th to reach 200.
    if (kept.size() == kFastActionLibraryLimit) break;
    if (item.name.isEmpty() || item.prompt.isEmpty()) continue;
    kept.append(std::move(item));
  }
  co_return kept;
}

QCoro::Task<APIResult<std::int64_t>> addFastActionFromLibrary(const APIClient& api,
                                                              std::int64_t id) {
  // The coroutine needs its own client, as the referenced one may be gone when the answer arrives.
  const APIClient client = api;
  auto answer = co_await client.send(AddFastActionFromLibrary(id));
  if (!answer) co_return std::unexpected(answer.error());
  co_return answer->usageCount;
}

}  // namespace quor
