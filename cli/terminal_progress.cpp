/*
 * Turns the engine's progress messages into a text bar. HandleMessage keeps the range, position,
 * step size and a count of step requests. Each step request draws a frame if the tenth of a
 * percent has changed, and setting the position to 0 after steps ends the run through Finish.
 * drawnPermille_ and drawnPosition_ hold the last frame drawn; -1 in both means no frame is on the
 * line.
 */
#include "cli/terminal_progress.h"

#include <algorithm>

namespace {
constexpr int kBarWidth = 32;
}

CTerminalProgress::CTerminalProgress(std::FILE* stream, bool interactive, bool enabled)
    : stream_(stream), interactive_(interactive), enabled_(enabled) {}

void CTerminalProgress::HandleMessage(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
    switch (message) {
        case kProgressSetRange:
            low_ = wParam;
            // A high below low is raised to low, so span is never negative.
            high_ = std::max<std::int64_t>(lParam, wParam);
            position_ = std::clamp(position_, low_, high_);
            break;
        case kProgressSetPos:
            // Finishing before the position moves lets the last frame show where the run ended.
            if (wParam == 0 && steps_ > 0) Finish();
            position_ = std::clamp<std::int64_t>(wParam, low_, high_);
            if (wParam == 0) steps_ = 0;
            break;
        case kProgressSetStep:
            step_ = wParam;
            break;
        case kProgressStepIt:
            ++steps_;
            position_ = std::clamp(position_ + step_, low_, high_);
            Draw(false);
            break;
        default:
            break;
    }
}

void CTerminalProgress::Draw(bool force) {
    if (!enabled_) return;
    const std::int64_t span = high_ - low_;
    // With low 0, high 2000 and position 500 this gives 250, drawn as 25% with 8 of the 32 marks
    // filled; an empty range counts as complete.
    const int permille = span > 0 ? static_cast<int>((position_ - low_) * 1000 / span) : 1000;
    // Redrawing on every step would make the terminal the bottleneck on
    // documents of 100,000 entries; a tenth of a percent is as fine as a bar shows.
    if (!force && permille == drawnPermille_) return;
    if (force && position_ == drawnPosition_) return;
    drawnPermille_ = permille;
    drawnPosition_ = position_;
    const int filled = permille * kBarWidth / 1000;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(stream_, "%s%s [%s] %3d%% %lld/%lld%s", interactive_ ? "\r" : "", label_.c_str(),
                 bar.c_str(), permille / 10, static_cast<long long>(position_ - low_),
                 static_cast<long long>(span), interactive_ ? "" : "\n");
    std::fflush(stream_);
}

void CTerminalProgress::Finish() {
    if (!enabled_) return;
    if (interactive_) {
        Interrupt();
        return;
    }
    // The last step requests may not have moved the drawn percentage.
    Draw(true);
    drawnPermille_ = -1;
    drawnPosition_ = -1;
}

void CTerminalProgress::Interrupt() {
    if (!enabled_ || !interactive_ || drawnPosition_ < 0) return;
    std::fputs("\r\033[K", stream_);
    std::fflush(stream_);
    drawnPermille_ = -1;
    drawnPosition_ = -1;
}
