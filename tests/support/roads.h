// Roads through the library that must give the same bytes whichever copy of its kernels runs, on every processor.
#pragma once

#include <functional>
#include <string>

#include "tests/support/data.h"

namespace fotoquel::test {

/// Runs `body` with the copies that the processor chooses, then again with FOTOQUEL_SIMD=plain, which takes those that
/// every processor of its architecture has. `plain` tells which run it is.
void forEachVectorCopy(const std::function<void(bool plain)>& body);

/// Expects `road` to give the same bytes with both copies, and the same as on x86-64: the x86-64 release tests keep
/// their outputs in a folder under `name`, and the ARMv7, AArch64, sanitizers' and Clang builds compare with them.
void expectSameOnEveryRoad(const std::string& name, const std::function<Bytes()>& road);

}  // namespace fotoquel::test
