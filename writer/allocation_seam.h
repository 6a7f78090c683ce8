// Shared by the writer's allocation sites: counts each allocation of the
// running Import and says when the test seam wants this one to fail.
#pragma once

#include <cstdint>

// True when the allocation just counted must fail. `made` is the running
// count, `failAt` the seam's target (0: never).
inline bool WriterAllocationMustFail(std::uint32_t& made, std::uint32_t failAt) {
    ++made;
    return failAt != 0 && made == failAt;
}
