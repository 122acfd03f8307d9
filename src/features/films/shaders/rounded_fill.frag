#version 440
// A box filled with a gradient from its top-left to its bottom-right corner (one colour when both
// are the same), each corner rounded by its own radius, the edge smoothed over one pixel.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    vec4 radii;  // top left, top right, bottom right, bottom left
    vec4 startColor;
    vec4 endColor;
};

void main()
{
    vec2 halfSize = size * 0.5;
    vec2 p = qt_TexCoord0 * size;
    vec2 q = p - halfSize;
    float r = q.x < 0.0 ? (q.y < 0.0 ? radii.x : radii.w) : (q.y < 0.0 ? radii.y : radii.z);
    r = min(r, min(halfSize.x, halfSize.y));
    vec2 d = abs(q) - halfSize + vec2(r);
    float dist = length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
    float coverage = clamp(0.5 - dist, 0.0, 1.0);
    // Along the diagonal: the projection of the point on the line from corner to corner.
    float t = dot(p, size) / max(dot(size, size), 1.0);
    vec4 c = mix(startColor, endColor, clamp(t, 0.0, 1.0));
    fragColor = vec4(c.rgb * c.a, c.a) * (coverage * qt_Opacity);
}
