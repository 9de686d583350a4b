// Qt Quick Test runner with the design module's static plug-in linked in.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)

QUICK_TEST_MAIN(design)
