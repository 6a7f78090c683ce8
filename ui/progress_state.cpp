/*
 * Keeps a progress bar's low, high, position and step as 64-bit integers while engine messages
 * arrive, and maps them onto a smaller display range by integer division so a control counting in
 * int can show them. HandleMessage changes the state; DisplayRange and DisplayValue read it
 * through Scale.
 */
#include "ui/progress_state.h"

#include <algorithm>

#include "engine/platform_services.h"

bool CProgressState::HandleMessage(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
    switch (message) {
        case kProgressSetRange:
            iLow = wParam;
            iHigh = std::max<std::int64_t>(lParam, wParam);
            iPosition = std::clamp(iPosition, iLow, iHigh);
            return true;
        case kProgressSetPos:
            iPosition = std::clamp<std::int64_t>(wParam, iLow, iHigh);
            return true;
        case kProgressSetStep:
            iStep = wParam;
            // A new step moves nothing on screen, hence false.
            return false;
        case kProgressStepIt:
            // Past either end the bar starts over from its lower limit.
            iPosition += iStep;
            if (iPosition > iHigh || iPosition < iLow) iPosition = iLow;
            return true;
        default:
            return false;
    }
}

std::int64_t CProgressState::Scale() const {
    const std::int64_t span = iHigh - iLow;
    // Example: low 0, high 3,000,000 gives 3 + 1 = 4, so the display range is 750,000; a span of
    // exactly 1,000,000 keeps scale 1.
    return span > kMaxDisplayRange ? span / kMaxDisplayRange + 1 : 1;
}

int CProgressState::DisplayRange() const {
    return static_cast<int>(std::max<std::int64_t>((iHigh - iLow) / Scale(), 1));
}

int CProgressState::DisplayValue() const {
    return static_cast<int>(std::min<std::int64_t>((iPosition - iLow) / Scale(), DisplayRange()));
}
