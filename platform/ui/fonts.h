#pragma once
namespace wb {
// Maps the two face names that the layouts were measured with onto installed
// faces whose ASCII characters are exactly half as wide as Chinese ones.
void installFontSubstitutions();
}  // namespace wb
