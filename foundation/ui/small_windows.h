// What the small windows share: a class without cursor, icon or background
// (the null brush), for windows that paint every pixel themselves.
#pragma once

#include "framework/window.h"

inline WindowClassSpec SelfPaintedClass(const wchar_t* name) {
  WindowClassSpec spec;
  spec.name = name;
  spec.cursor = nullptr;
  spec.background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  return spec;
}
