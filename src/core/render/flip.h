// Flip: how a picture is mirrored when it is drawn.
#pragma once

namespace core {

enum class Flip { None, Horizontal, Vertical, Both };

}  // namespace core
