/*
 * Keeps keyed documents in one INI file through a QSettings object that lives as long as the
 * suite. Each change goes through commit, which prepares the folder and file, syncs, and turns the
 * outcome into a bool.
 */
#include "defaults_suite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quor {

namespace {

bool ensurePrivateFolder(const QString& folder) {
  QDir dir;
  // mkpath also succeeds for an existing folder, so the mode is applied again on each commit, to
  // the last level only.
  if (!dir.mkpath(folder)) return false;
  return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

QString DefaultsSuite::suitePath(const QString& suite) {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return base + QLatin1Char('/') + QLatin1String(kStandardSuite) + QLatin1Char('/') + suite +
         QStringLiteral(".ini");
}

std::unique_ptr<DefaultsSuite> DefaultsSuite::standard() {
  return suite(QLatin1String(kStandardSuite));
}

std::unique_ptr<DefaultsSuite> DefaultsSuite::suite(const QString& name) {
  return std::make_unique<DefaultsSuite>(suitePath(name));
}

DefaultsSuite::DefaultsSuite(QString filePath)
    : path_(std::move(filePath)),
      settings_(std::make_unique<QSettings>(path_, QSettings::IniFormat)) {}

std::optional<QByteArray> DefaultsSuite::data(const QString& key) const {
  const QVariant v = settings_->value(key);
  // setData stores a string, yet a value held as bytes is accepted too; other types count as
  // absent.
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  if (v.typeId() == QMetaType::QString) return v.toString().toUtf8();
  return std::nullopt;
}

bool DefaultsSuite::setData(const QString& key, const QByteArray& bytes) {
  // Bytes have to be valid UTF-8 to come back unchanged, since fromUtf8 replaces invalid
  // sequences.
  settings_->setValue(key, QString::fromUtf8(bytes));
  return commit();
}

bool DefaultsSuite::contains(const QString& key) const { return settings_->contains(key); }

bool DefaultsSuite::remove(const QString& key) {
  settings_->remove(key);
  return commit();
}

bool DefaultsSuite::flush() { return commit(); }

bool DefaultsSuite::commit() {
  if (!ensurePrivateFolder(QFileInfo(path_).absolutePath())) return false;
  if (!QFile::exists(path_)) {
    // Created private before the first write, whose replacement file then keeps the mode; it
    // also records a write of an empty suite, for which QSettings writes nothing.
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) return false;
  }
  // sync returns nothing, so status() is the only sign of a failed write and has to be asked
  // afterwards.
  settings_->sync();
  if (settings_->status() != QSettings::NoError) return false;
  return QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace quor
