// Moving one value towards another, as blends and fades do.
#pragma once

namespace fotoquel {

/// `from` moved towards `to` by `weight` 256ths, rounded down: quick, for weights that are fractions of a step.
constexpr int mixIn256ths(int from, int to, int weight) { return from + ((to - from) * weight >> 8); }

}  // namespace fotoquel
