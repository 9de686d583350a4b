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

QString notAFile() { return QStringLiteral("something other than a file is at the suite's path"); }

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

DefaultsWrite DefaultsSuite::setData(const QString& key, const QByteArray& value) {
  std::lock_guard guard(lock_);
  if (!settings_) return std::unexpected(notAFile());
  // Bytes that do not survive the trip through text (not UTF-8) are stored as bytes instead. A
  // leading U+FEFF is text too.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const QString text = decoder(value);
  const QVariant stored = text.toUtf8() == value ? QVariant(text) : QVariant(value);
  // A value the file holds already is not written again: each write replaces the file and waits
  // for the disk.
  if (const QVariant current = settings_->value(key);
      !unsaved_ && settings_->status() == QSettings::NoError &&
      current.typeId() == stored.typeId() && current == stored && QFile::exists(path_)) {
    return {};
  }
  settings_->setValue(key, stored);
  return commit();
}

bool DefaultsSuite::contains(const QString& key) const {
  std::lock_guard guard(lock_);
  return settings_ && settings_->contains(key);
}

DefaultsWrite DefaultsSuite::remove(const QString& key) {
  std::lock_guard guard(lock_);
  if (!settings_) return std::unexpected(notAFile());
  settings_->remove(key);
  return commit();
}

DefaultsWrite DefaultsSuite::flush() {
  std::lock_guard guard(lock_);
  return commit();
}

DefaultsWrite DefaultsSuite::commit() {
  DefaultsWrite written = writeFile();
  unsaved_ = !written;
  return written;
}

DefaultsWrite DefaultsSuite::writeFile() {
  if (!settings_) return std::unexpected(notAFile());
  if (!makePrivateFolder(QFileInfo(path_).absolutePath())) {
    return std::unexpected(QStringLiteral("the suite's folder could not be made"));
  }
  if (!QFile::exists(path_)) {
    // Created private before the first write, whose replacement file then keeps the mode; it
    // also records a write of an empty suite, for which QSettings writes nothing.
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile) &&
        !QFile::exists(path_)) {
      return std::unexpected(QStringLiteral("the suite file could not be created: ") +
                             file.errorString());
    }
  }
  settings_->sync();
  if (settings_->status() != QSettings::NoError) {
    // QSettings keeps the first error it meets for the life of the object: a line it could not
    // read at start, or one failed write, would fail every later write and hide the real
    // outcome of this one. A new handle on the file shares its values and the changes still
    // unwritten (it is made while the old one still holds them), starts without an error and,
    // syncing as it opens, writes what is left: its status is this write's.
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
  }
  switch (settings_->status()) {
    case QSettings::NoError:
      break;
    case QSettings::AccessError:
      return std::unexpected(QStringLiteral("the suite file could not be written"));
    case QSettings::FormatError:
      return std::unexpected(QStringLiteral("the suite file could not be read"));
  }
  if (!QFile::setPermissions(path_, kPrivateFile)) {
    return std::unexpected(QStringLiteral("the suite file could not be made private"));
  }
  return {};
}

}  // namespace quor
