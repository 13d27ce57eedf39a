#pragma once

// The suite's icon as pixels, generated at build time from the logo by
// shellext_iconbake: kMenuIconSize x kMenuIconSize premultiplied 0xAARRGGBB,
// rows from the top.

#include <cstdint>

namespace shellext {

constexpr int kMenuIconSize = 24;
extern const std::uint32_t kMenuIconPixels[kMenuIconSize * kMenuIconSize];

} // namespace shellext
