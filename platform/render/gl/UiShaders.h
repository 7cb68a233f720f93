// The interface renderer's shaders, without their version line (see Shaders.h). One instance is
// one quad: a shape, drawn as a signed distance field, or a glyph (or a glyph's halo) from the
// atlas. Kinds: 0 rounded rectangle, 1 circle, 2 triangle, 3 glyph, 4 glyph halo.
#pragma once

namespace rw::shaders {

// Expands one instance into a quad: the low two bits of gl_VertexID give the corners (0,0), (1,0),
// (0,1), (1,1). Glyph kinds interpolate between two pixel corners and two texel corners, while
// shapes grow by the glow plus one pixel, so a half size of 50 by 20 with a glow of 8 reaches 59
// by 29 from the centre. vLocal keeps the position before rotation, so the fragment shader
// measures distance in the shape's own axes. A circle takes the smaller half size here and again
// there, and the two must agree. Pixel (0,0) maps to clip (-1,1), the top left.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec4 aBox;     // shape: centre, half size; glyph: x0, y0, x1, y1
layout(location = 1) in vec4 aParams;  // shape: corner radius, outline, glow, fill; glyph: texels
layout(location = 2) in vec4 aForm;    // cos and sin of the rotation, kind, fill method
layout(location = 3) in vec4 aFill;
layout(location = 4) in vec4 aOutline;
layout(location = 5) in vec4 aGlow;
uniform vec2 uViewport;
uniform vec2 uAtlasTexel;
out vec2 vLocal;
flat out vec4 vShape;   // half size, corner radius, outline width
flat out vec4 vEffect;  // glow, fill amount, kind, fill method
flat out vec4 vFill;    // the colours premultiplied
flat out vec4 vOutline;
flat out vec4 vGlow;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    vec2 pixel;
    if (aForm.z > 2.5) {
        pixel = mix(aBox.xy, aBox.zw, corner);
        vLocal = mix(aParams.xy, aParams.zw, corner) * uAtlasTexel;
    } else {
        vec2 extent = aBox.zw;
        if (aForm.z > 0.5 && aForm.z < 1.5) extent = vec2(min(extent.x, extent.y));
        // Room for the glow and for the antialiased pixel past the edge.
        vec2 local = (corner * 2.0 - 1.0) * (extent + vec2(aParams.z + 1.0));
        vLocal = local;
        // Clockwise on a screen whose y runs down.
        pixel = aBox.xy + vec2(local.x * aForm.x - local.y * aForm.y,
                               local.x * aForm.y + local.y * aForm.x);
    }
    vShape = vec4(aBox.zw, aParams.x, aParams.y);
    vEffect = vec4(aParams.z, aParams.w, aForm.z, aForm.w);
    vFill = vec4(aFill.rgb * aFill.a, aFill.a);
    vOutline = vec4(aOutline.rgb * aOutline.a, aOutline.a);
    vGlow = vec4(aGlow.rgb * aGlow.a, aGlow.a);
    gl_Position = vec4(pixel.x / uViewport.x * 2.0 - 1.0, 1.0 - pixel.y / uViewport.y * 2.0, 0.0,
                       1.0);
}
)";

// Turns distance in pixels into premultiplied colour. With an outline of 2, d = -1 gives outer 1
// and inner 0, all outline; d = -3 gives inner 1, all fill. Fill method 1 with amount 0.25 and
// half width 40 keeps x below -20, the left quarter; method 2 keeps the bottom part. An amount of
// 1 or more skips the cut, so a full radial fill has no seam. Without EVERY_SHAPE any shape kind
// but 0 is drawn as a circle, so triangles need the build that defines it. Glow is scaled by 1 -
// c.a, so it lies under the shape.
inline constexpr const char* kUiFragment = R"(
in vec2 vLocal;
flat in vec4 vShape;
flat in vec4 vEffect;
flat in vec4 vFill;
flat in vec4 vOutline;
flat in vec4 vGlow;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 oColor;

const float kTurn = 6.28318531;

float RoundedBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

#ifdef EVERY_SHAPE
// Exact distance to a triangle, negative inside.
float Triangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
    vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    vec2 q0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 q1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 q2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(q0, q0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(q1, q1), s * (v1.x * e1.y - v1.y * e1.x))),
                 vec2(dot(q2, q2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}
#endif

// Signed distance to the part the fill method keeps (negative inside it); its cut is antialiased
// like an edge.
#ifdef EVERY_SHAPE
float FillCut(vec2 p, vec2 b, float amount, float method) {
    if (method < 0.5 || amount >= 1.0) return -1e6;
    if (method < 1.5) return p.x + b.x - amount * 2.0 * b.x;
    if (method < 2.5) return b.y - p.y - amount * 2.0 * b.y;
    // Radial: the wedge swept clockwise from 12 o'clock.
    float end = amount * kTurn;
    float a = atan(p.x, -p.y);
    if (a < 0.0) a += kTurn;
    vec2 dir = vec2(sin(end), -cos(end));
    float toStart = p.y < 0.0 ? abs(p.x) : length(p);
    float toEnd = dot(p, dir) > 0.0 ? abs(p.x * dir.y - p.y * dir.x) : length(p);
    float s = min(toStart, toEnd);
    return a <= end ? -s : s;
}
#endif

// Up to half a level of noise either way, against banding in wide, faint halos.
float Dither() {
    // Interleaved gradient noise: even, and far cheaper than a sine hash.
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    return (n - 0.5) / 255.0;
}

// Light from a neon tube: a bright core at the edge, then a long soft tail that reaches nothing
// exactly at the glow's width, so the quad's border never shows.
float Falloff(float t) {
    float u = 1.0 - t;
    return u * u * (0.55 + 0.45 * exp(-6.0 * t));
}

void main() {
    float kind = vEffect.z;
    if (kind > 2.5) {
        float v = texture(uAtlas, vLocal).r;
        if (kind < 3.5) {
            oColor = vFill * v;
        } else {
            oColor = vFill * v;
            oColor.rgb += vec3(Dither() * step(0.004, oColor.a));
        }
        return;
    }
    vec2 p = vLocal;
    vec2 b = vShape.xy;
    float d;
    if (kind < 0.5) {
        d = RoundedBox(p, b, vShape.z);
    } else
#ifdef EVERY_SHAPE
        if (kind < 1.5)
#endif
    {
        b = vec2(min(b.x, b.y));
        d = length(p) - b.x;
    }
#ifdef EVERY_SHAPE
    else {
        d = Triangle(p, vec2(0.0, -b.y), vec2(b.x, b.y), vec2(-b.x, b.y));
    }
#endif
    // Pixel coverage of the shape and of what lies inside its outline, cut by the fill method.
    float outer = clamp(0.5 - d, 0.0, 1.0);
    float inner = clamp(0.5 - d - vShape.w, 0.0, 1.0);
#ifdef EVERY_SHAPE
    float cut = FillCut(p, b, vEffect.y, vEffect.w);
#else
    float cut = -1e6;  // no fill method: every instance that has one goes to the other build
#endif
    vec4 c = (vFill * inner + vOutline * (outer - inner)) * clamp(0.5 - cut, 0.0, 1.0);
    float glow = vEffect.x;
    if (glow > 0.0) {
        // The light comes from the outline's band (the edge when there is none), on both of its
        // sides: a hollow ring glows inwards too, a translucent panel shows a sheen through its
        // fill. It wraps round the end of what a fill method keeps.
        float band = abs(d + vShape.w * 0.5) - vShape.w * 0.5;
        float g = Falloff(clamp(max(band, cut) / glow, 0.0, 1.0)) * (1.0 - c.a);
        c += vGlow * g;
        c.rgb += vec3(Dither() * step(0.004, g * vGlow.a));
    }
    oColor = c;
}
)";

}  // namespace rw::shaders
