// The position arithmetic of a progress bar driven by the engine's messages,
// apart from any toolkit: the wxGauge adapter and a terminal bar both show
// what this computes.
#pragma once

#include <cstdint>

class CProgressState {
public:
    // Applies one of the kProgress* messages; others are ignored. Returns
    // true when the shown value or range may have changed.
    bool HandleMessage(std::uint32_t message, std::int32_t wParam, std::int32_t lParam);

    std::int64_t Low() const { return iLow; }
    std::int64_t High() const { return iHigh; }
    std::int64_t Position() const { return iPosition; }

    // The range and value scaled into 0..DisplayRange(), which never exceeds
    // kMaxDisplayRange, so any 32-bit range fits a control counting in int.
    static constexpr int kMaxDisplayRange = 1000000;
    int DisplayRange() const;
    int DisplayValue() const;

private:
    std::int64_t Scale() const;

    // The start values of the bar the engine was written for.
    std::int64_t iLow = 0;
    std::int64_t iHigh = 100;
    std::int64_t iPosition = 0;
    std::int64_t iStep = 10;
};
