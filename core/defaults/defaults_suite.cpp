#include "core/defaults/defaults_suite.h"

#include "core/defaults/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QVariant>

namespace quor {

namespace {

constexpr auto kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

// A FIFO or device at the suite's path would block the reading thread, or take the writes.
bool isRegularOrAbsent(const QString& path) {
  const QFileInfo info(path);
  return info.isSymLink() ? info.isFile() : !info.exists() || info.isFile();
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

DefaultsSuite::DefaultsSuite(QString filePath) : path_(std::move(filePath)) {
  if (isRegularOrAbsent(path_))
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
}

std::optional<QByteArray> DefaultsSuite::data(const QString& key) const {
  std::lock_guard guard(lock_);
  if (!settings_) return std::nullopt;
  const QVariant v = settings_->value(key);
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  if (v.typeId() == QMetaType::QString) return v.toString().toUtf8();
  return std::nullopt;
}

bool DefaultsSuite::setData(const QString& key, const QByteArray& value) {
  std::lock_guard guard(lock_);
  if (!settings_) return false;
  // Bytes that do not survive the trip through text (not UTF-8) are stored as bytes instead. A
  // leading U+FEFF is text too.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const QString text = decoder(value);
  if (text.toUtf8() == value) {
    settings_->setValue(key, text);
  } else {
    settings_->setValue(key, value);
  }
  return commit();
}

bool DefaultsSuite::contains(const QString& key) const {
  std::lock_guard guard(lock_);
  return settings_ && settings_->contains(key);
}

bool DefaultsSuite::remove(const QString& key) {
  std::lock_guard guard(lock_);
  if (!settings_) return false;
  settings_->remove(key);
  return commit();
}

bool DefaultsSuite::flush() {
  std::lock_guard guard(lock_);
  return commit();
}

bool DefaultsSuite::commit() {
  if (!settings_) return false;
  if (!makePrivateFolder(QFileInfo(path_).absolutePath())) return false;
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
