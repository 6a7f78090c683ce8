// A text progress bar on a stream, driven by the progress messages the
// engine and the Import command send (range, position, step, step request).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/platform_services.h"

class CTerminalProgress : public IProgressControl {
public:
    // `stream` receives the bar; `interactive` redraws one line in place and
    // wipes it when the position returns to 0, otherwise each drawn frame
    // ends with a line feed. A disabled bar tracks the messages and draws nothing.
    CTerminalProgress(std::FILE* stream, bool interactive, bool enabled);

    void SetLabel(const std::string& label) { label_ = label; }
    void HandleMessage(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) override;
    // Wipes a bar drawn in place, so that a message can take its line; the
    // next step draws it again.
    void Interrupt();

    std::int64_t Position() const { return position_; }
    std::int64_t Steps() const { return steps_; }

private:
    void Draw(bool force);
    void Finish();

    std::FILE* stream_;
    bool interactive_;
    bool enabled_;
    std::string label_;
    std::int64_t low_ = 0;
    std::int64_t high_ = 100;
    std::int64_t position_ = 0;
    std::int64_t step_ = 10;
    std::int64_t steps_ = 0;  // step requests since the last reset
    int drawnPermille_ = -1;
    std::int64_t drawnPosition_ = -1;
};
