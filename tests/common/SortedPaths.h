#pragma once
// Paths in a fixed order, to compare results whose order carries no meaning.

#include <algorithm>
#include <tuple>

#include "core/Geometry.h"

inline TPaths SortedPaths(TPaths paths) {
  std::sort(paths.begin(), paths.end(), [](const TPath &a, const TPath &b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](const TIntPoint &p, const TIntPoint &q) {
          return std::tie(p.X, p.Y) < std::tie(q.X, q.Y);
        });
  });
  return paths;
}
