#pragma once
// Perceptual colour: the CAM16 colour appearance model under fixed viewing conditions, and the
// hue–chroma–tone space built on it (hue and chroma from CAM16, tone = CIE L*). Colours are
// 32-bit ARGB; conversions to sRGB clamp to the gamut by lowering chroma, never hue or tone.

#include <cstdint>

namespace nuvaro::colour {

using Argb = std::uint32_t;

// sRGB <-> CIE XYZ (D65, Y of white = 100) and CIE L*.
double linearized(int channel8);      // 0..255 -> 0..100
int delinearized(double linear);      // 0..100 -> 0..255 (rounded, clamped)
double lstarFromY(double y);          // Y 0..100 -> L* 0..100
double yFromLstar(double lstar);
double lstarFromArgb(Argb argb);
Argb argbFromLstar(double lstar);     // the grey of that lightness

// Relative luminance contrast ratio (WCAG 2) of two colours, 1..21.
double contrastRatio(Argb a, Argb b);

// A colour's CAM16 correlates.
struct Cam16 {
    double hue = 0;     // degrees 0..360
    double chroma = 0;
    double j = 0;       // lightness
    static Cam16 fromArgb(Argb argb);
    static Cam16 fromXyz(double x, double y, double z);
    // The XYZ of a CAM16 colour (J, C, h); may lie outside the sRGB gamut.
    static void toXyz(double j, double chroma, double hue, double out[3]);
};

// Hue, chroma and tone.
struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;
    static Hct fromArgb(Argb argb);
    // The sRGB colour with this hue and tone and the chroma closest to the asked one that fits in
    // the gamut (the asked chroma when it fits).
    static Argb solve(double hue, double chroma, double tone);
};

// All tones of one hue and chroma.
class TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
    Argb tone(double t) const { return Hct::solve(hue_, chroma_, t); }
    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

private:
    double hue_ = 0;
    double chroma_ = 0;
};

}  // namespace nuvaro::colour
