#pragma once

#include "platform/ui/Color.h"

// The colours the platform's own views are drawn in.
namespace platform::palette {

inline constexpr Color barBackground{0.97, 0.97, 0.97, 0.94};
inline constexpr Color barHairline{0, 0, 0, 0.3};
// Unselected tabs and dimmed text.
inline constexpr Color inactive{0.57, 0.57, 0.57, 1};
inline constexpr Color placeholder{0.78, 0.78, 0.8, 1};
inline constexpr Color badge{1, 0.23, 0.19, 1};
// The system tint, lightened.
inline constexpr Color textSelection{0, 122 / 255.0, 1, 0.25};
inline constexpr Color clearButton{0.7, 0.7, 0.72, 1};
// Delete buttons, destructive actions.
inline constexpr Color destructive{1, 0.23, 0.19, 1};
// Between rows, and the disclosure chevron.
inline constexpr Color separator{0.78, 0.78, 0.8, 1};
inline constexpr Color rowSelection{0.85, 0.85, 0.85, 1};
// Behind the grouped tables' sections.
inline constexpr Color groupedBackground{0.94, 0.94, 0.96, 1};
// Over what an alert or a form sheet covers.
inline constexpr Color dimming{0, 0, 0, 0.4};

}  // namespace platform::palette
