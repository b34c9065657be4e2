#pragma once
// Merge Down, Merge Visible and Flatten Image: several layers drawn into one bitmap layer. They
// share one algorithm; each answers only which layers take part and which one receives the
// result.
void RegisterMergeFlattenClasses();
