#pragma once

// A program directory with the program file, and a configuration and data home of its own, for
// the tests that build the clock window.

#include <filesystem>
#include <fstream>
#include <string>

#include "clock_window.h"
#include "temp_dir.h"

namespace klw::testing {

// A program directory with the program file, and a configuration home of its own.
struct Installation {
    TempDir dir;
    std::filesystem::path program() const { return dir.Path() / "bin" / "klockwrd"; }
    std::filesystem::path listFile() const { return dir.Path() / "bin" / "KLOCKWRD.DAT"; }
    std::filesystem::path logFile() const { return dir.Path() / "bin" / "KLOCKWRD.LOG"; }
    std::filesystem::path config() const { return dir.Path() / "config"; }
    // Where the schedule lies unless a list file is beside the program.
    std::filesystem::path dataDirectory() const { return dir.Path() / "data" / "klockwarden"; }
    std::filesystem::path settingsFile() const { return config() / "klockwarden" / "KLOCKWRD.INI"; }

    Installation() {
        std::filesystem::create_directories(dir.Path() / "bin");
        std::filesystem::create_directories(config() / "klockwarden");
        std::ofstream(program()) << "#!/bin/sh\n";
    }
    void WriteSettings(const std::string& text) const {
        std::ofstream(settingsFile(), std::ios::binary) << text;
    }
    ClockWindowSetup Setup(bool firstInstance = true) const {
        ClockWindowSetup setup;
        setup.environment.home = dir.Path().string();
        setup.environment.xdgConfigHome = config().string();
        setup.environment.xdgDataHome = (dir.Path() / "data").string();
        setup.modulePath = program().string();
        setup.firstInstance = firstInstance;
        return setup;
    }
};

}  // namespace klw::testing
