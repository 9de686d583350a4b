#include "core/defaults/defaults_suite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVariant>

namespace quor {

namespace {

constexpr auto kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

bool ensurePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

QString DefaultsSuite::suitePath(const QString& suite) {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return base + u'/' + QLatin1String(kStandardDefaultsSuite) + u'/' + suite +
         QStringLiteral(".ini");
}

std::unique_ptr<DefaultsSuite> DefaultsSuite::standard() {
  return suite(QLatin1String(kStandardDefaultsSuite));
}

std::unique_ptr<DefaultsSuite> DefaultsSuite::suite(const QString& name) {
  return std::make_unique<DefaultsSuite>(suitePath(name));
}

DefaultsSuite::DefaultsSuite(QString filePath)
    : path_(std::move(filePath)),
      settings_(std::make_unique<QSettings>(path_, QSettings::IniFormat)) {}

std::optional<QByteArray> DefaultsSuite::data(const QString& key) const {
  std::lock_guard guard(lock_);
  const QVariant v = settings_->value(key);
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  if (v.typeId() == QMetaType::QString) return v.toString().toUtf8();
  return std::nullopt;
}

bool DefaultsSuite::setData(const QString& key, const QByteArray& value) {
  std::lock_guard guard(lock_);
  // Bytes that do not survive the trip through text (not UTF-8) are stored as bytes instead.
  const QString text = QString::fromUtf8(value);
  if (text.toUtf8() == value) {
    settings_->setValue(key, text);
  } else {
    settings_->setValue(key, value);
  }
  return commit();
}

bool DefaultsSuite::contains(const QString& key) const {
  std::lock_guard guard(lock_);
  return settings_->contains(key);
}

bool DefaultsSuite::remove(const QString& key) {
  std::lock_guard guard(lock_);
  settings_->remove(key);
  return commit();
}

bool DefaultsSuite::flush() {
  std::lock_guard guard(lock_);
  return commit();
}

bool DefaultsSuite::commit() {
  if (!ensurePrivateFolder(QFileInfo(path_).absolutePath())) return false;
  if (!QFile::exists(path_)) {
    // Created private before the first write, whose replacement file then keeps the mode; it
    // also records a write of an empty suite, for which QSettings writes nothing.
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile) &&
        !QFile::exists(path_)) {
      return false;
    }
  }
  settings_->sync();
  if (settings_->status() != QSettings::NoError) return false;
  return QFile::setPermissions(path_, kPrivateFile);
}

}  // namespace quor
