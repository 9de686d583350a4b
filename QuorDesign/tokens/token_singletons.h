#pragma once

// The design tokens as QML singletons, filled from the C++ tables so both sides read one set of
// values. Each is a read-only property map: IceColor.ink, IceTextStyle.body, IceRadius.card.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QQmlPropertyMap>
#include <QVariant>

class QQmlEngine;
class QJSEngine;

namespace quor::design {

class TokenMap : public QQmlPropertyMap {
  Q_OBJECT
 public:
  template <typename Derived>
  explicit TokenMap(Derived* derived) : QQmlPropertyMap(derived, nullptr) {}

 protected:
  // Tokens are constants: writes from QML keep the old value.
  QVariant updateValue(const QString& key, const QVariant& input) override;
};

class IceColorTokens : public TokenMap {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceColor)
  QML_SINGLETON
 public:
  IceColorTokens();
  static IceColorTokens* create(QQmlEngine*, QJSEngine*) { return new IceColorTokens; }
  // A palette colour with its opacity multiplied by `opacity`.
  Q_INVOKABLE QColor withOpacity(const QColor& color, double opacity) const;
};

class IceTextStyleTokens : public TokenMap {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceTextStyle)
  QML_SINGLETON
  // The user's text-size factor; every style follows it.
  Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
 public:
  IceTextStyleTokens();
  static IceTextStyleTokens* create(QQmlEngine*, QJSEngine*) { return new IceTextStyleTokens; }

  double textScale() const { return textScale_; }
  void setTextScale(double scale);
  // A caller's size with the style's weight, scaling and tracking; design is "default",
  // "rounded", "serif" or "monospaced".
  Q_INVOKABLE QFont sized(const QString& style, double size, const QString& design = {},
                          bool italic = false) const;
  Q_INVOKABLE QStringList allCases() const;
  // The font a control inherited from its parents, with every attribute that no parent set
  // taken from `fallback`: text that keeps its surroundings' font is set in Inter when none
  // sets one. `current` is the control's font, passed so that a binding follows its changes.
  Q_INVOKABLE QFont inheritedOr(QObject* control, const QFont& current,
                                const QFont& fallback) const;

 signals:
  void textScaleChanged();

 private:
  void fill();
  double textScale_ = 1.0;
};

class IceSpacingTokens : public TokenMap {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceSpacing)
  QML_SINGLETON
 public:
  IceSpacingTokens();
  static IceSpacingTokens* create(QQmlEngine*, QJSEngine*) { return new IceSpacingTokens; }
};

class IceRadiusTokens : public TokenMap {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceRadius)
  QML_SINGLETON
 public:
  IceRadiusTokens();
  static IceRadiusTokens* create(QQmlEngine*, QJSEngine*) { return new IceRadiusTokens; }
};

class IceMetricsTokens : public TokenMap {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceMetrics)
  QML_SINGLETON
 public:
  IceMetricsTokens();
  static IceMetricsTokens* create(QQmlEngine*, QJSEngine*) { return new IceMetricsTokens; }
};

class IceDesktopTokens : public TokenMap {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceDesktop)
  QML_SINGLETON
 public:
  IceDesktopTokens();
  static IceDesktopTokens* create(QQmlEngine*, QJSEngine*) { return new IceDesktopTokens; }
  Q_INVOKABLE bool isNarrow(double width) const;
  Q_INVOKABLE double contentMarginFor(double width) const;
  Q_INVOKABLE double assistantWidthFor(double width) const;
};

// IceShadow.card is {color, radius, offsetY}; color already carries the shadow's opacity.
class IceShadowTokens : public TokenMap {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceShadow)
  QML_SINGLETON
 public:
  IceShadowTokens();
  static IceShadowTokens* create(QQmlEngine*, QJSEngine*) { return new IceShadowTokens; }
};

}  // namespace quor::design
