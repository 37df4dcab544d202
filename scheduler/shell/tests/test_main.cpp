#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// Qt needs its application object for the colour dialog; the offscreen platform needs no display.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
