// The renderer's shaders, without their version line: the renderer puts "#version 330 core" or
// "#version 300 es" (with default precisions) in front, so one text serves every GL we run on.
#pragma once

namespace rw::shaders {

// Meshes, one instance per renderer; the instance's world matrix comes as three rows.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aRow0;
layout(location = 4) in vec4 aRow1;
layout(location = 5) in vec4 aRow2;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vWorld = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
    // Scales are uniform in this game, so the matrix itself turns normals well enough.
    vNormal = vec3(dot(aRow0.xyz, aNormal), dot(aRow1.xyz, aNormal), dot(aRow2.xyz, aNormal));
    vColor = aColor;
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
)";

// Vertex colour times base colour, lit by one light and a sky/ground ambient with a cool rim;
// vertex colour times its alpha times the emission colour glows on top; fog fades it all out.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uCameraPos;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec4 uBase;
uniform vec3 uEmission;
uniform float uUnlit;
uniform float uFog;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 albedo = vColor.rgb * uBase.rgb;
    vec3 glow = vColor.rgb * vColor.a * uEmission;
    vec3 c;
    if (uUnlit > 0.5) {
        c = albedo + glow;
    } else {
        vec3 n = normalize(vNormal);
        vec3 v = normalize(uCameraPos - vWorld);
        float ndl = max(dot(n, uToLight), 0.0);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        vec3 h = normalize(uToLight + v);
        // Powers by multiplication: a software rasteriser spends a logarithm and an exponential
        // on every pow.
        float s1 = max(dot(n, h), 0.0);
        float s2 = s1 * s1;
        float s8 = s2 * s2 * s2 * s2;
        float s32 = s8 * s8 * s8 * s8;
        float specular = s32 * s8;  // to the 40th
        float r1 = 1.0 - max(dot(n, v), 0.0);
        float r2 = r1 * r1;
        float rim = r2 * r2;
        c = albedo * (ambient + uLightColor * ndl) + uLightColor * (specular * 0.12) +
            uAmbientSky * (rim * 0.2) + glow;
    }
    float f = smoothstep(uFogRange.x, uFogRange.y, length(vWorld - uCameraPos)) * uFog;
    oColor = vec4(mix(c, uFogColor, f), 1.0);
}
)";

// Particles as camera-facing sprites, or streaks stretched along their motion.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPositionSize;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aStretch;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
uniform vec2 uFogRange;
out vec2 vUv;
out vec4 vColor;
out float vClear;
void main() {
    vec3 c = aPositionSize.xyz;
    float s = aPositionSize.w * 0.5;
    vec3 toCamera = normalize(uCameraPos - c);
    vec3 along = aStretch - toCamera * dot(aStretch, toCamera);
    float len = length(along);
    vec3 p;
    if (len > 1e-3) {
        vec3 axis = along / len;
        vec3 side = normalize(cross(axis, toCamera));
        p = c - along * 0.5 + side * (aCorner.x * s) + axis * (aCorner.y * (s + len * 0.5));
    } else {
        p = c + uCameraRight * (aCorner.x * s) + uCameraUp * (aCorner.y * s);
    }
    vUv = aCorner;
    vColor = aColor;
    vClear = 1.0 - smoothstep(uFogRange.x, uFogRange.y, length(c - uCameraPos));
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vClear;
layout(location = 0) out vec4 oColor;
void main() {
    float a = clamp(1.0 - length(vUv), 0.0, 1.0);
    a *= a;
    oColor = vec4(vColor.rgb * (vColor.a * a * vClear * (1.0 + 2.0 * a * a)), 0.0);
}
)";

// One triangle over the whole target.
inline constexpr const char* kFullscreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The bright part of the frame at half size, softly thresholded; four bilinear taps make a box of
// sixteen pixels.
inline constexpr const char* kBrightFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uTexel;
uniform float uThreshold;
uniform float uKnee;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 c = texture(uSource, vUv + uTexel * vec2(-1.0, -1.0)).rgb;
    c += texture(uSource, vUv + uTexel * vec2(1.0, -1.0)).rgb;
    c += texture(uSource, vUv + uTexel * vec2(-1.0, 1.0)).rgb;
    c += texture(uSource, vUv + uTexel * vec2(1.0, 1.0)).rgb;
    c = min(c * 0.25, vec3(64.0));
    float bright = max(c.r, max(c.g, c.b));
    float soft = clamp(bright - uThreshold + uKnee, 0.0, 2.0 * uKnee);
    soft = soft * soft / (4.0 * uKnee + 1e-4);
    float keep = max(soft, bright - uThreshold) / max(bright, 1e-4);
    oColor = vec4(c * keep, 1.0);
}
)";

// Each step down halves the size and widens the blur (a centre and four diagonal taps).
inline constexpr const char* kDownFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uTexel;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 c = texture(uSource, vUv).rgb * 4.0;
    c += texture(uSource, vUv + uTexel * vec2(-1.0, -1.0)).rgb;
    c += texture(uSource, vUv + uTexel * vec2(1.0, -1.0)).rgb;
    c += texture(uSource, vUv + uTexel * vec2(-1.0, 1.0)).rgb;
    c += texture(uSource, vUv + uTexel * vec2(1.0, 1.0)).rgb;
    oColor = vec4(c * 0.125, 1.0);
}
)";

// Each step up spreads the smaller level with a tent filter and adds a share of it onto the larger
// one, so the widest haze stays faint next to the tight glow round each light.
inline constexpr const char* kUpFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uTexel;
uniform float uScatter;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 c = texture(uSource, vUv + uTexel * vec2(-2.0, 0.0)).rgb;
    c += texture(uSource, vUv + uTexel * vec2(2.0, 0.0)).rgb;
    c += texture(uSource, vUv + uTexel * vec2(0.0, -2.0)).rgb;
    c += texture(uSource, vUv + uTexel * vec2(0.0, 2.0)).rgb;
    c += texture(uSource, vUv + uTexel * vec2(-1.0, -1.0)).rgb * 2.0;
    c += texture(uSource, vUv + uTexel * vec2(1.0, -1.0)).rgb * 2.0;
    c += texture(uSource, vUv + uTexel * vec2(-1.0, 1.0)).rgb * 2.0;
    c += texture(uSource, vUv + uTexel * vec2(1.0, 1.0)).rgb * 2.0;
    oColor = vec4(c * (uScatter / 12.0), 1.0);
}
)";

// Frame plus bloom, exposed and tone-mapped on its brightest channel so neon keeps its hue, with
// very bright light running to white as a neon tube's core does; a vignette, then sRGB with a
// touch of dither against banding in the dark sky.
//
// With SMOOTH_EDGES defined, edges in the frame are smoothed first instead of by multisampling:
// where the four corners round a pixel differ in brightness, it is blended along the edge they
// show (the well-known fast approximate anti-aliasing, in its small form).
inline constexpr const char* kCompositeFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uBloomStrength;
uniform float uExposure;
uniform float uVignette;
uniform vec2 uSceneTexel;
layout(location = 0) out vec4 oColor;
float ToneMap(float x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
vec3 SceneAt(vec2 uv) {
    return texture(uScene, uv).rgb;
}
#ifdef SMOOTH_EDGES
// Brightness as the eye sees it, near enough, with glow above 4 counted as 4.
float Luma(vec3 c) {
    return sqrt(dot(min(c, vec3(4.0)), vec3(0.299, 0.587, 0.114)));
}
vec3 Smoothed(vec2 uv) {
    vec2 t = uSceneTexel;
    vec3 middle = SceneAt(uv);
    float lM = Luma(middle);
    float lNW = Luma(SceneAt(uv + t * vec2(-0.5, -0.5)));
    float lNE = Luma(SceneAt(uv + t * vec2(0.5, -0.5)));
    float lSW = Luma(SceneAt(uv + t * vec2(-0.5, 0.5)));
    float lSE = Luma(SceneAt(uv + t * vec2(0.5, 0.5)));
    float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
    float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
    if (lMax - lMin < max(0.04, lMax * 0.125)) return middle;
    vec2 dir = vec2((lSW + lSE) - (lNW + lNE), (lNW + lSW) - (lNE + lSE));
    float reduce = max((lNW + lNE + lSW + lSE) * (0.25 / 8.0), 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-4.0), vec2(4.0)) * t;
    vec3 near = 0.5 * (SceneAt(uv - dir * (1.0 / 6.0)) + SceneAt(uv + dir * (1.0 / 6.0)));
    vec3 wide = near * 0.5 + 0.25 * (SceneAt(uv - dir * 0.5) + SceneAt(uv + dir * 0.5));
    float lWide = Luma(wide);
    return (lWide < lMin || lWide > lMax) ? near : wide;
}
#else
vec3 Smoothed(vec2 uv) {
    return SceneAt(uv);
}
#endif
void main() {
    vec3 c = Smoothed(vUv) + texture(uBloom, vUv).rgb * uBloomStrength;
    c = max(c * uExposure, vec3(0.0));
    float peak = max(c.r, max(c.g, c.b));
    vec3 hue = c / max(peak, 1e-5);
    hue = mix(hue, vec3(1.0), smoothstep(2.0, 12.0, peak) * 0.7);
    c = hue * ToneMap(peak);
    vec2 d = vUv - 0.5;
    c *= 1.0 - uVignette * dot(d, d) * 2.0;
    c = pow(c, vec3(1.0 / 2.2));
    // Interleaved gradient noise: a dither as even as a sine hash's at a fraction of its cost.
    float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    c += (noise - 0.5) / 255.0;
    oColor = vec4(c, 1.0);
}
)";

// The finished frame, drawn at the tier's render scale, stretched over the window.
inline constexpr const char* kCopyFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
layout(location = 0) out vec4 oColor;
void main() {
    oColor = vec4(texture(uSource, vUv).rgb, 1.0);
}
)";

}  // namespace rw::shaders
