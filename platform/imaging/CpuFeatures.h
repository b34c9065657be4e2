#pragma once
// What the processor offers beyond the build's baseline, asked once, for the pixel loops that
// carry a vector path of their own.

// Whether AVX2 code runs here (always false off x86).
bool HasAvx2();
