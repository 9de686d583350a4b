#pragma once

// A user-defaults suite: one INI file of keyed values under the user's config folder, private to
// the user (folder 0700, file 0600). Documents are kept as JSON text so the file stays readable.

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace quor {

class DefaultsSuite {
 public:
  static constexpr auto kStandardSuite = "io.quortech.translate";

  // The file of a suite: <XDG config>/io.quortech.translate/<suite>.ini.
  static QString suitePath(const QString& suite);
  static std::unique_ptr<DefaultsSuite> standard();
  static std::unique_ptr<DefaultsSuite> suite(const QString& name);

  explicit DefaultsSuite(QString filePath);
  DefaultsSuite(const DefaultsSuite&) = delete;
  DefaultsSuite& operator=(const DefaultsSuite&) = delete;

  const QString& filePath() const { return path_; }

  // The bytes stored under `key`; none when absent or not a text or byte value.
  std::optional<QByteArray> data(const QString& key) const;
  // Stores the bytes as text; false when the file could not be written.
  bool setData(const QString& key, const QByteArray& bytes);

  bool contains(const QString& key) const;
  bool remove(const QString& key);
  // Writes the file as it stands, creating it when missing.
  bool flush();

 private:
  bool commit();

  QString path_;
  std::unique_ptr<QSettings> settings_;
};

}  // namespace quor
