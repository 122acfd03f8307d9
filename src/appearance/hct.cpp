/*
 * Converts between sRGB and a hue, chroma and tone space in which hue and chroma come from CAM16
 * and tone is the L* lightness. The way in runs from linear sRGB through XYZ and cone responses to
 * Cam16; the way back, Cam16::toXyz(), undoes those steps in reverse order. Hct::solve() searches
 * over that way back for a colour of the wanted luminance and lowers the chroma until it fits
 * sRGB. Both directions share one constant set of viewing conditions and must use the same
 * constants. Linear channels and XYZ run from 0 to 100 here, not 0 to 1.
 */
#include "appearance/hct.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nuvaro::colour {

namespace {

constexpr double pi = std::numbers::pi;

// sRGB primaries to XYZ (D65) and back.
constexpr double srgbToXyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
};
// Has to stay the inverse of srgbToXyz, as m16Inverse does of m16; changing one matrix of a pair
// makes colours drift on the way there and back.
constexpr double xyzToSrgb[3][3] = {
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
};
// CAM16's cone space (M16) and its inverse.
constexpr double m16[3][3] = {
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
};
constexpr double m16Inverse[3][3] = {
    {1.8620678, -1.0112547, 0.14918678},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.01584150, -0.03412294, 1.0499644},
};
constexpr double whiteD65[3] = {95.047, 100.0, 108.883};

void multiply(const double m[3][3], const double v[3], double out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
}

double labF(double t)
{
    // The two branches meet at e: the cube root and the straight line both give 6/29 there.
    // labInverseF() therefore switches at the same point, tested on the cube.
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInverseF(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double cube = ft * ft * ft;
    return cube > e ? cube : (116.0 * ft - 16.0) / kappa;
}

// The viewing conditions: D65 white, adapting luminance of a mid-grey (L* 50) under 200 lux,
// that grey as the background, an average surround, no discounting of the illuminant.
struct Viewing {
    // Derived once by the constructor and only read afterwards. n is the background's luminance
    // relative to white, and aw is the response of white itself, by which fromXyz() divides to get
    // lightness.
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    double rgbD[3];

    Viewing()
    {
        // L* 50 is a Y of about 18.42, which makes the adapting luminance about 11.73.
        const double adaptingLuminance = (200.0 / pi) * yFromLstar(50.0) / 100.0;
        const double backgroundY = yFromLstar(50.0);
        double rgbW[3];
        multiply(m16, whiteD65, rgbW);
        const double f = 1.0;  // average surround
        c = 0.69;
        nc = f;
        // The degree of adaptation, about 0.85 here. At 1 the factors in rgbD would bring each
        // cone response of white to 100; at 0 they would leave it unchanged.
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        for (int i = 0; i < 3; ++i)
            rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4f = 1.0 - k4;
        fl = k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adaptingLuminance);
        flRoot = std::pow(fl, 0.25);
        n = backgroundY / whiteD65[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        double adapted[3];
        for (int i = 0; i < 3; ++i) {
            const double p = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            adapted[i] = 400.0 * p / (p + 27.13);
        }
        // Same weights as p2 in fromXyz(), so D65 white comes out with j = 100.
        aw = (2.0 * adapted[0] + adapted[1] + 0.05 * adapted[2]) * nbb;
    }
};

const Viewing& viewing()
{
    // Built on first use, which C++ makes thread-safe.
    static const Viewing v;
    return v;
}

double relativeLuminance(Argb argb)
{
    const double r = linearized((argb >> 16) & 0xFF);
    const double g = linearized((argb >> 8) & 0xFF);
    const double b = linearized(argb & 0xFF);
    // Returns 0..1, hence the division; alpha is ignored.
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 100.0;
}

Argb argbFromLinear(const double rgb[3])
{
    // delinearized() clamps, so channels that inGamut() let through slightly below 0 or above 100
    // become 0 or 255.
    const int r = delinearized(rgb[0]);
    const int g = delinearized(rgb[1]);
    const int b = delinearized(rgb[2]);
    return 0xFF000000u | (Argb(r) << 16) | (Argb(g) << 8) | Argb(b);
}

// Linear sRGB (0..100) of a CAM16 colour.
void linearRgbOf(double j, double chroma, double hue, double out[3])
{
    double xyz[3];
    Cam16::toXyz(j, chroma, hue, xyz);
    multiply(xyzToSrgb, xyz, out);
}

bool inGamut(const double rgb[3])
{
    constexpr double slack = 0.01;
    for (int i = 0; i < 3; ++i) {
        // Written as a negated range test so that NaN, for which every comparison is false, counts
        // as outside.
        if (!(rgb[i] >= -slack && rgb[i] <= 100.0 + slack))
            return false;
    }
    return true;
}

double yOfLinear(const double rgb[3])
{
    return srgbToXyz[1][0] * rgb[0] + srgbToXyz[1][1] * rgb[1] + srgbToXyz[1][2] * rgb[2];
}

// The CAM16 lightness J at which (J, chroma, hue) has the luminance targetY. Y grows with J for a
// fixed chroma and hue, so a bisection finds it.
double lightnessForY(double chroma, double hue, double targetY, double rgbOut[3])
{
    double lo = 0.0;
    double hi = 100.0;
    // A colour of high chroma can need J above 100 for a light tone; widen until it is enough.
    for (int i = 0; i < 4; ++i) {
        linearRgbOf(hi, chroma, hue, rgbOut);
        if (yOfLinear(rgbOut) >= targetY)
            break;
        // The bound that was too dark becomes the lower end, so the bracket stays narrow. The
        // upper end goes 100, 150, 225, 337.5 and at most 506.25.
        lo = hi;
        hi *= 1.5;
    }
    double mid = hi;
    for (int i = 0; i < 40; ++i) {
        mid = 0.5 * (lo + hi);
        linearRgbOf(mid, chroma, hue, rgbOut);
        const double y = yOfLinear(rgbOut);
        // The tolerance is in Y on the 0..100 scale. The 40 halvings bound the search if it is
        // never met.
        if (std::abs(y - targetY) < 1e-4)
            break;
        if (y < targetY)
            lo = mid;
        else
            hi = mid;
    }
    linearRgbOf(mid, chroma, hue, rgbOut);
    return mid;
}

}  // namespace

double linearized(int channel8)
{
    const double c = channel8 / 255.0;
    // Channels 0 to 10 take the straight part (10/255 is 0.0392); from 11 on the power curve
    // applies.
    return (c <= 0.040449936 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4)) * 100.0;
}

int delinearized(double linear)
{
    const double c = linear / 100.0;
    double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    // Rounded before clamping. A linear value of 18.42 gives 119, so argbFromLstar(50) is
    // 0xFF777777.
    return std::clamp(int(std::lround(v * 255.0)), 0, 255);
}

double lstarFromY(double y) { return 116.0 * labF(y / 100.0) - 16.0; }
double yFromLstar(double lstar) { return 100.0 * labInverseF((lstar + 16.0) / 116.0); }
double lstarFromArgb(Argb argb) { return lstarFromY(relativeLuminance(argb) * 100.0); }

Argb argbFromLstar(double lstar)
{
    const double y = yFromLstar(lstar);
    const int c = delinearized(y);
    return 0xFF000000u | (Argb(c) << 16) | (Argb(c) << 8) | Argb(c);
}

double contrastRatio(Argb a, Argb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Cam16 Cam16::fromArgb(Argb argb)
{
    const double rgb[3] = {linearized((argb >> 16) & 0xFF), linearized((argb >> 8) & 0xFF), linearized(argb & 0xFF)};
    double xyz[3];
    multiply(srgbToXyz, rgb, xyz);
    return fromXyz(xyz[0], xyz[1], xyz[2]);
}

Cam16 Cam16::fromXyz(double x, double y, double z)
{
    const Viewing& vc = viewing();
    const double xyz[3] = {x, y, z};
    double cone[3];
    multiply(m16, xyz, cone);
    double a3[3];
    for (int i = 0; i < 3; ++i) {
        const double c = vc.rgbD[i] * cone[i];
        // A cone response can be negative, and a fractional power of a negative number is NaN. The
        // magnitude is compressed and the sign put back; toXyz() does the same.
        const double p = std::pow(vc.fl * std::abs(c) / 100.0, 0.42);
        a3[i] = std::copysign(400.0 * p / (p + 27.13), c);
    }
    const double a = (11.0 * a3[0] - 12.0 * a3[1] + a3[2]) / 11.0;
    const double b = (a3[0] + a3[1] - 2.0 * a3[2]) / 9.0;
    const double u = (20.0 * a3[0] + 20.0 * a3[1] + 21.0 * a3[2]) / 20.0;
    const double p2 = (40.0 * a3[0] + 20.0 * a3[1] + a3[2]) / 20.0;
    double hue = std::atan2(b, a) * 180.0 / pi;
    if (hue < 0)
        hue += 360.0;
    // Adding 360 to a tiny negative angle can round to exactly 360, which has to become 0 to keep
    // the hue in 0..360 with 360 excluded.
    if (hue >= 360.0)
        hue -= 360.0;
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(std::max(ac, 0.0) / vc.aw, vc.c * vc.z);
    const double hueRad = hue * pi / 180.0;
    const double eHue = 0.25 * (std::cos(hueRad + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where the three responses are 0 and t
    // becomes 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    Cam16 out;
    out.hue = hue;
    out.j = j;
    out.chroma = alpha * std::sqrt(j / 100.0);
    return out;
}

void Cam16::toXyz(double j, double chroma, double hue, double out[3])
{
    const Viewing& vc = viewing();
    // Zero lightness would divide by zero, so it is handled as a colour without chroma.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hueRad = hue * pi / 180.0;
    const double eHue = 0.25 * (std::cos(hueRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hueRad);
    const double hCos = std::cos(hueRad);
    // The length of the (a, b) vector along the hue, solved from the formula for t in fromXyz().
    // The 0.305 is added here because p2 leaves it out.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double ra = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double ga = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double ba = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const double adapted[3] = {ra, ga, ba};
    double cone[3];
    for (int i = 0; i < 3; ++i) {
        const double v = std::abs(adapted[i]);
        // Solves v = 400p / (p + 27.13) for p. A response above 400 would turn the quotient
        // negative, so it is held at 0 before the fractional power.
        const double base = std::max(0.0, 27.13 * v / (400.0 - v));
        cone[i] = std::copysign(100.0 / vc.fl * std::pow(base, 1.0 / 0.42), adapted[i]) / vc.rgbD[i];
    }
    multiply(m16Inverse, cone, out);
}

Hct Hct::fromArgb(Argb argb)
{
    const Cam16 cam = Cam16::fromArgb(argb);
    // Tone comes from luminance, not from the CAM16 j, so colours of equal tone have equal
    // luminance whatever their hue.
    return Hct{cam.hue, cam.chroma, lstarFromArgb(argb)};
}

Argb Hct::solve(double hue, double chroma, double tone)
{
    // At both ends only black or white is possible, so hue and chroma are dropped before any
    // search.
    if (tone <= 0.0001)
        return 0xFF000000u;
    if (tone >= 99.9999)
        return 0xFFFFFFFFu;
    // fmod keeps the sign: 750 becomes 30, while -30 stays -30 and needs the turn added to give
    // 330.
    hue = std::fmod(hue, 360.0);
    if (hue < 0)
        hue += 360.0;
    if (chroma < 0.5)
        return argbFromLstar(tone);
    const double targetY = yFromLstar(tone);
    double rgb[3];
    lightnessForY(chroma, hue, targetY, rgb);
    if (inGamut(rgb))
        return argbFromLinear(rgb);
    // The asked chroma does not fit: the largest chroma that does, by bisection (chroma 0 is a
    // grey and always fits).
    double lo = 0.0;
    // Hue and tone are held while chroma gives way. lo is a chroma that fits and hi one that does
    // not; from 36, twelve halvings bring the gap below 0.01.
    double hi = chroma;
    double best[3];
    // Equal channels of targetY have exactly that luminance, because the Y weights add up to 1.
    // This is the answer if no tried chroma fits.
    const double grey = targetY;
    best[0] = best[1] = best[2] = grey;
    for (int i = 0; i < 24 && hi - lo > 0.01; ++i) {
        const double mid = 0.5 * (lo + hi);
        lightnessForY(mid, hue, targetY, rgb);
        if (inGamut(rgb)) {
            lo = mid;
            // Keeps the last colour that fitted, since rgb may hold a rejected one when the loop
            // ends.
            std::copy(rgb, rgb + 3, best);
        } else {
            hi = mid;
        }
    }
    return argbFromLinear(best);
}

}  // namespace nuvaro::colour
