// libsecret (through GLib's gio) must come before Qt, whose "signals" macro breaks its headers.
#include <libsecret/secret.h>

#include "core/secure/keychain_store.h"

#include "core/text/text.h"

#include <QByteArray>

namespace quor {
namespace {

// Items match on service and account only, so a write replaces whatever the item held before.
const SecretSchema* schema() {
  static const SecretSchema s = {"io.quortech.translate.SecureStore",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {
                                     {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 },
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

SecureStoreError takeError(GError* error, const char* what) {
  SecureStoreError e;
  if (error) {
    e.domain = QString::fromUtf8(g_quark_to_string(error->domain));
    e.code = error->code;
    e.message = QString::fromUtf8(error->message);
    g_error_free(error);
  } else {
    e.domain = QStringLiteral("io.quortech.translate.SecureStore");
    e.message = QString::fromUtf8(what);
  }
  return e;
}

}  // namespace

std::optional<QString> KeychainStore::string(QStringView key) const {
  const QByteArray service = service_.toUtf8();
  const QByteArray account = key.toUtf8();
  GError* error = nullptr;
  SecretValue* value =
      secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", service.constData(),
                                         "account", account.constData(), nullptr);
  if (error) g_error_free(error);
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  const QByteArray data(bytes, static_cast<qsizetype>(length));
  secret_value_unref(value);
  return text::decodeUtf8Strict(data);
}

std::expected<void, SecureStoreError> KeychainStore::set(const std::optional<QString>& value,
                                                         QStringView key) {
  const QByteArray service = service_.toUtf8();
  const QByteArray account = key.toUtf8();
  GError* error = nullptr;
  if (!value) {
    // Nothing to delete is not an error: clear reports it as false without an error.
    secret_password_clear_sync(schema(), nullptr, &error, "service", service.constData(), "account",
                               account.constData(), nullptr);
    if (error) return std::unexpected(takeError(error, "delete failed"));
    return {};
  }
  const QByteArray data = value->toUtf8();
  const QByteArray label = service + " " + account;
  SecretValue* secret = secret_value_new(data.constData(), data.size(), "text/plain");
  const gboolean stored = secret_password_store_binary_sync(
      schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret, nullptr, &error, "service",
      service.constData(), "account", account.constData(), nullptr);
  secret_value_unref(secret);
  if (!stored || error) return std::unexpected(takeError(error, "store failed"));
  return {};
}

}  // namespace quor
