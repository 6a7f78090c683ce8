// The few desktop services the engine calls, as interfaces of our own so that
// the engine stays free of any GUI toolkit. Front ends implement them: the
// dialog over wxWidgets, lvdtool over the terminal, tests with recorders.
#pragma once

#include <cstdint>
#include <string>

// Progress-bar message numbers. They keep the values of the common-control
// messages the dialog was first written against, so a recorder in a test and
// a wxGauge adapter agree on what each number means.
constexpr std::uint32_t kProgressSetPos = 1026;    // wParam = position
constexpr std::uint32_t kProgressSetStep = 1028;   // wParam = step size
constexpr std::uint32_t kProgressStepIt = 1029;    // both parameters 0
constexpr std::uint32_t kProgressSetRange = 1030;  // wParam = low, lParam = high

class IProgressControl {
public:
    virtual ~IProgressControl() = default;
    // Synchronous, on the caller's thread, like a window message.
    virtual void HandleMessage(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) = 0;
};

class IWaitCursor {
public:
    virtual ~IWaitCursor() = default;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

// Modal message boxes: exclamation icon, the application's name as caption.
class IUserMessages {
public:
    virtual ~IUserMessages() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    // True only when the user chose Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
};
