// GoogleTest entry point with a Qt application object, so that tests can run event loops and
// coroutines that resume through them.
#include <gtest/gtest.h>

#if defined(QUOR_TEST_WIDGETS_APP)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(QUOR_TEST_GUI_APP)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TestApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
