#pragma once

// What the phone components ask of C++: the ripple's rings by wall-clock time, the writing
// direction of a caption's language, and whether decorative motion is off.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace quor::design {

// The caption's layout direction: right-to-left only when the locale data writes its language
// so; no language, or one the data does not know, is left-to-right.
bool isRightToLeftCaption(const QString& languageCode);

class PhoneDesignRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(double micDiameter READ micDiameter CONSTANT)
  Q_PROPERTY(int rippleRings READ rippleRings CONSTANT)
  // QUOR_REDUCE_MOTION=1 in the environment.
  Q_PROPERTY(bool reduceMotion READ reduceMotion CONSTANT)

 public:
  using QObject::QObject;

  double micDiameter() const;
  int rippleRings() const;
  bool reduceMotion() const;
  // Ring `index` of the ripple at `seconds` since the reference date.
  Q_INVOKABLE double ringScale(double seconds, int index) const;
  Q_INVOKABLE double ringOpacity(double seconds, int index) const;
  // Seconds since 1 January 2001 UTC for a JavaScript time in milliseconds since 1970.
  Q_INVOKABLE double referenceSeconds(double epochMilliseconds) const;
  Q_INVOKABLE bool isRightToLeft(const QString& languageCode) const {
    return isRightToLeftCaption(languageCode);
  }
};

}  // namespace quor::design
