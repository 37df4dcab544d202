#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "date_time.h"

namespace klw {

// The platform services the schedule core calls. Texts are code page 1252 bytes. The program
// gives Qt and Linux forms of them; tests give doubles.

// Message box styles and results as the original platform numbers them; the core passes and
// compares these values only.
namespace mb {
inline constexpr unsigned kOk = 0x00;
inline constexpr unsigned kOkCancel = 0x01;
inline constexpr unsigned kYesNo = 0x04;
inline constexpr unsigned kRetryCancel = 0x05;
inline constexpr unsigned kIconStop = 0x10;
inline constexpr unsigned kIconQuestion = 0x20;
inline constexpr unsigned kIconExclamation = 0x30;
inline constexpr unsigned kIconInformation = 0x40;

inline constexpr int kFailed = 0;  // the box could not be shown
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
}  // namespace mb

// A modal message box owned by the main window (or the dialog that asks). Returns the button
// pressed, or mb::kFailed when the box could not be shown.
class MessageBoxService {
  public:
    virtual ~MessageBoxService() = default;
    virtual int Show(std::string_view text, std::string_view caption, unsigned style) = 0;
};

// Boxes that are held back: nothing is shown, as if the box could not be shown, which a retry box
// answers with giving up. For boxes nobody could answer (beyond the nesting cap, at a logout).
class HeldBackBoxes : public MessageBoxService {
  public:
    int Show(std::string_view, std::string_view, unsigned) override { return mb::kFailed; }
};

enum class CursorShape { Arrow, Wait };

class CursorService {
  public:
    virtual ~CursorService() = default;
    virtual void Set(CursorShape shape) = 0;
};

// Show modes of a program start.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinNoActive = 7;

// Starts a program by its command line. Returns 32 or more when it was started, else a failure
// code below 32 (0 out of memory, 2 file not found, 3 path not found, 11 not a program, ...).
class ProgramStarter {
  public:
    virtual ~ProgramStarter() = default;
    virtual unsigned Start(std::string_view commandLine, int showMode) = 0;
};

// The local wall clock.
struct LocalMoment {
    DateTime moment;
    int weekday = 0;  // 0 = Sunday ... 6 = Saturday
    // Seconds since 1970 in UTC, for how much time passed between two readings: summer time and
    // the time zone do not move it, a suspend and the clock set by hand do.
    std::int64_t secondsSinceEpoch = 0;
};

class ClockService {
  public:
    virtual ~ClockService() = default;
    // The local date and time; Second is 0 unless withSeconds.
    virtual LocalMoment Now(bool withSeconds) = 0;
};

// What the core needs of the platform, gathered so an owner can hand it on in one piece.
struct Platform {
    ClockService& clock;
    MessageBoxService& boxes;
    CursorService& cursors;
    ProgramStarter& programs;
};

}  // namespace klw
