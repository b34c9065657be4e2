#pragma once
// The 256-entry tables through which the brightness and contrast, gamma and colour balance
// commands map each colour channel, and the hue, saturation and lightness change on the 0..255
// scale of the colour commands. Entry i of a table is the new value of a channel whose value
// is i. The builders keep no state; they only fill the table they are given.
#include "platform/imaging/LBitmap.h"

#include <array>
#include <cstdint>
#include <vector>

using LColorTable = std::array<uint8_t, 256>;
using LBalanceProfile = std::array<int, 27>;

extern const LBalanceProfile LBalanceProfileA;
extern const LBalanceProfile LBalanceProfileB;

// Brightness -100 .. 100.
void BuildBrightnessTable(int Brightness, LColorTable &Table);
// Contrast -100 .. 100: positive spreads the levels away from 127/128, negative pulls them in.
void BuildContrastTable(int Contrast, LColorTable &Table);
// Gamma in hundredths (limited to 1 .. 500; 100 = no change).
void BuildGammaTable(int Gamma, LColorTable &Table);
// One colour-balance curve: Amount 0 .. 100 along the profile, Direction +1 or -1.
void BuildBalanceCurve(const LBalanceProfile &Profile, int Amount, int Direction, LColorTable &Table);
// Result := the tables applied one after the other, the first first.
void ComposeTables(const LColorTable *Tables, int Count, LColorTable &Result);
// The red, green and blue tables of a colour balance (-100 .. 100 each): a positive Cyan,
// Magenta or Yellow moves toward red, green or blue, a negative one toward its own colour.
void BuildColorBalanceTables(int Cyan, int Magenta, int Yellow, LColorTable &Red, LColorTable &Green,
                             LColorTable &Blue);

// The hue, lightness and saturation tables of a hue/saturation/lightness change (Hue -180 ..
// 180, Saturation and Lightness -100 .. 100) and the pixel operation through them; alpha stays.
struct LHslTables {
    std::array<int, 256> Hue{}, Light{}, Sat{};
    // The hue and saturation tables applied to the indices every colour class takes into them
    // (the hue by sector, max - min and the difference of the other two channels, the
    // saturation by max - min and min), built with the tables, so a pixel looks its values up
    // once.
    std::vector<uint8_t> HueOfClass, SatOfClass;
};
void BuildHslTables(int Hue, int Saturation, int Lightness, LHslTables &Tables);
uint32_t HslAdjustPixel(uint32_t Pixel, const LHslTables &Tables);
// The same over Count pixels in place.
void HslAdjustRow(uint32_t *Row, int Count, const LHslTables &Tables);

// Maps the red, green and blue of Count 32-bit pixels through the three tables in place, alpha
// unchanged.
void LApplyChannelTablesToRow(uint32_t *Row, int Count, const LColorTable &Red, const LColorTable &Green,
                              const LColorTable &Blue);
// Maps each of Count bytes through the table in place.
void LApplyTableToBytes(uint8_t *Bytes, size_t Count, const LColorTable &Table);
// The channel tables over every pixel of a 32-bit bitmap (rows split over the row threads).
int LApplyChannelTables(LBitmap &Bitmap, const LColorTable &Red, const LColorTable &Green, const LColorTable &Blue);
