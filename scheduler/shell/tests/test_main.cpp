#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

// Qt needs its application object for the colour dialog; the offscreen platform needs no display.
// Qt keeps the colour dialog's custom colours in its own settings file, so the tests get a
// configuration directory of their own instead of the user's.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string config = (std::filesystem::temp_directory_path() / "klw-shell-XXXXXX").string();
    const bool ownConfig = ::mkdtemp(config.data()) != nullptr;
    if (ownConfig) {
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (ownConfig) {
        std::error_code error;
        std::filesystem::remove_all(config, error);
    }
    return result;
}
