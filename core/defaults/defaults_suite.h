#pragma once

// A named user-defaults suite: one INI file of keyed values under the user's config folder,
// private to the user (folder 0700, file 0600). Bytes that are UTF-8 text are kept as text, so
// the JSON documents stay readable in the file.

#include "core/defaults/user_defaults.h"

#include <QSettings>
#include <QString>

#include <memory>
#include <mutex>

namespace quor {

class DefaultsSuite final : public UserDefaults {
 public:
  // <XDG config>/io.quortech.translate/<suite>.ini: every suite of the application in one folder.
  static QString suitePath(const QString& suite);
  static std::unique_ptr<DefaultsSuite> standard();
  static std::unique_ptr<DefaultsSuite> suite(const QString& name);

  explicit DefaultsSuite(QString filePath);
  DefaultsSuite(const DefaultsSuite&) = delete;
  DefaultsSuite& operator=(const DefaultsSuite&) = delete;

  const QString& filePath() const { return path_; }

  std::optional<QByteArray> data(const QString& key) const override;
  DefaultsWrite setData(const QString& key, const QByteArray& value) override;
  bool contains(const QString& key) const override;
  DefaultsWrite remove(const QString& key) override;
  // Also creates the file of a suite that holds nothing yet.
  DefaultsWrite flush() override;

 private:
  DefaultsWrite commit();
  DefaultsWrite writeFile();

  const QString path_;
  mutable std::mutex lock_;
  // None when something other than a regular file sits at the path: nothing is read or written.
  std::unique_ptr<QSettings> settings_;
  // The last write failed: what it held may not be in the file yet.
  bool unsaved_ = false;
};

}  // namespace quor
