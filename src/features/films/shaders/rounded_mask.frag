#version 440
// A picture with rounded corners (each corner its own radius, the edge smoothed over one pixel),
// optionally cropped (an offset and scale of the texture coordinates) and faded out towards the
// bottom: opaque to 0.72 of the height, then 0.8 at 0.8, 0.5 at 0.87, 0.25 at 0.93, 0.08 at 0.97
// and nothing at the bottom edge.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    vec4 radii;  // top left, top right, bottom right, bottom left
    vec4 crop;   // texture offset (x, y) and scale (width, height)
    float fade;
};

layout(binding = 1) uniform sampler2D source;

float fadeAt(float y)
{
    if (y <= 0.72)
        return 1.0;
    if (y <= 0.80)
        return mix(1.0, 0.8, (y - 0.72) / 0.08);
    if (y <= 0.87)
        return mix(0.8, 0.502, (y - 0.80) / 0.07);
    if (y <= 0.93)
        return mix(0.502, 0.251, (y - 0.87) / 0.06);
    if (y <= 0.97)
        return mix(0.251, 0.078, (y - 0.93) / 0.04);
    return mix(0.078, 0.0, clamp((y - 0.97) / 0.03, 0.0, 1.0));
}

void main()
{
    vec2 halfSize = size * 0.5;
    vec2 q = qt_TexCoord0 * size - halfSize;
    float r = q.x < 0.0 ? (q.y < 0.0 ? radii.x : radii.w) : (q.y < 0.0 ? radii.y : radii.z);
    r = min(r, min(halfSize.x, halfSize.y));
    vec2 d = abs(q) - halfSize + vec2(r);
    float dist = length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
    float coverage = clamp(0.5 - dist, 0.0, 1.0);
    float alpha = coverage * (fade > 0.5 ? fadeAt(qt_TexCoord0.y) : 1.0);
    fragColor = texture(source, crop.xy + qt_TexCoord0 * crop.zw) * (alpha * qt_Opacity);
}
