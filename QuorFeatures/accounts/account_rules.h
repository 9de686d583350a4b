#pragma once

// The rules the account screens bind to, for QML: the forms' checks, the delete keyword and the
// deletion date. Pure; every rule lives in C++ and is tested there.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace quor {

class AccountRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE static bool canSubmitLogin(const QString& email, const QString& password,
                                         bool isBusy);
  Q_INVOKABLE static bool canSubmitSignUp(const QString& name, const QString& email,
                                          const QString& password, const QString& confirmation,
                                          bool isBusy);
  Q_INVOKABLE static bool showsMismatch(const QString& password, const QString& confirmation,
                                        bool touched);
  // Why a field holds a submit back, as the key of its hint; empty when it does not.
  Q_INVOKABLE static QString emailProblem(const QString& email);
  Q_INVOKABLE static QString passwordProblem(const QString& password);
  Q_INVOKABLE static QString nameProblem(const QString& name);
  Q_INVOKABLE static QString trimmed(const QString& text);
  Q_INVOKABLE static bool deleteKeywordMatches(const QString& typed, const QString& keyword,
                                               bool isBusy);
  // The deletion time as display text in the system's zone and the language's locale; empty
  // when it is not a time of the backend's form.
  Q_INVOKABLE static QString formattedDate(const QString& text, const QString& language);
};

}  // namespace quor
