#pragma once

// The user's own topics, kept in "custom-topics.v1.json"; every change writes the whole file
// before the list in memory changes. A file that cannot be read (damaged, too large, not a
// regular file) reads as no topics and is moved aside to "<file>.unreadable" before the first
// write, never written over.

#include "../data_files.h"

#include "core/context/context_preset.h"
#include "core/context/custom_preset_file.h"

#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace quor {

struct CustomPresetSaveResult {
  struct Saved {
    CustomPreset preset{};
    bool operator==(const Saved&) const = default;
  };
  struct DuplicateName {
    bool operator==(const DuplicateName&) const = default;
  };
  struct LimitReached {
    bool operator==(const LimitReached&) const = default;
  };
  struct Failed {
    bool operator==(const Failed&) const = default;
  };
  std::variant<Saved, DuplicateName, LimitReached, Failed> value = Failed{};

  bool isSaved() const { return std::holds_alternative<Saved>(value); }
  bool operator==(const CustomPresetSaveResult&) const = default;
};

class CustomPresetStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(bool canCreate READ canCreate NOTIFY countChanged)

 public:
  static constexpr auto kFileName = "custom-topics.v1.json";
  using Clock = std::function<QDateTime()>;
  using Encode = std::function<std::expected<QByteArray, QString>(const QList<CustomPreset>&,
                                                                  const QDateTime&)>;
  using RemoveFile = std::function<std::expected<void, DataFiles::RemoveError>(const QString&)>;

  // <XDG data>/io.quortech.translate/Topics/custom-topics.v1.json.
  static QString defaultFilePath();
  QString unreadableCopyPath() const { return filePath_ + QStringLiteral(".unreadable"); }
  static Encode fileEncoder();

  CustomPresetStore(QString filePath, Clock now = &QDateTime::currentDateTimeUtc,
                    Encode encode = fileEncoder(), RemoveFile removeFile = &DataFiles::remove,
                    QObject* parent = nullptr);

  const QList<CustomPreset>& presets() const { return presets_; }
  int count() const { return static_cast<int>(presets_.size()); }
  bool canCreate() const { return presets_.size() < CustomPresetFile::maxPresets; }

  // `id` absent for a new topic. Callers bound the field lengths beforehand.
  CustomPresetSaveResult save(const std::optional<QString>& id, const QString& name,
                              const QString& domain, const QString& topic, const QString& terms,
                              const QString& speakers);
  void remove(const QString& id);
  void removeAll();

 signals:
  void presetsChanged();
  // The number of topics, and with it canCreate.
  void countChanged();

 private:
  void setPresets(QList<CustomPreset> presets);
  std::expected<void, QString> write(const QList<CustomPreset>& presets, const QDateTime& at);
  std::expected<void, QString> keepUnreadableCopy();

  QList<CustomPreset> presets_;
  QString filePath_;
  Clock now_;
  Encode encode_;
  RemoveFile removeFile_;
  bool unreadable_ = false;
};

}  // namespace quor
