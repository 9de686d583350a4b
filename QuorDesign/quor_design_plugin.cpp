// The QML plug-in of the design system. Importing the module makes the bundled Inter the
// application's font, so text that no parent gives a font (a text button's label) is set in it.
#include "QuorDesign/text/ice_fonts.h"

#include <QtQml/qqmlextensionplugin.h>

extern void qml_register_types_QuorDesign();
Q_GHS_KEEP_REFERENCE(qml_register_types_QuorDesign)

class QuorDesignPlugin : public QQmlEngineExtensionPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QQmlEngineExtensionInterface_iid)

 public:
  explicit QuorDesignPlugin(QObject* parent = nullptr) : QQmlEngineExtensionPlugin(parent) {
    volatile auto registration = &qml_register_types_QuorDesign;
    Q_UNUSED(registration)
  }

  void initializeEngine(QQmlEngine*, const char*) override {
    quor::design::IceFonts::installApplicationFont();
  }
};

#include "quor_design_plugin.moc"
