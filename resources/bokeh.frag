#version 120
// Depth of field through a physical lens: the circle of confusion of each
// pixel from its distance, the focal depth and length and the f-stop, filled
// by three rings of samples with a chromatic fringe, bright samples gaining
// weight as out-of-focus highlights do.
uniform sampler2D renderTex;
uniform sampler2D depthTex;
uniform float renderTexWidth;
uniform float renderTexHeight;
uniform float focalDepth;   // metres
uniform float focalLength;  // millimetres
uniform float fstop;
varying vec2 tc;

const float znear = 0.1;
const float zfar = 100.0;
const int rings = 3;
const int samples = 3;          // on the first ring; ring i has i times as many
const float CoC = 0.03;         // circle of confusion, millimetres
const float maxblur = 1.0;
const float threshold = 0.7;    // highlight luma
const float gain = 100.0;
const float bias = 0.5;         // towards the bokeh edge
const float fringe = 0.7;
const float namount = 0.0001;   // dither
const float PI = 3.14159265;
const vec3 lumaWeights = vec3(0.299, 0.587, 0.114);

vec3 fringed(vec2 coords, float blur, vec2 texel)
{
    vec3 col;
    col.r = texture2D(renderTex, coords + vec2(0.0, 1.0) * texel * fringe * blur).r;
    col.g = texture2D(renderTex, coords + vec2(-0.866, -0.5) * texel * fringe * blur).g;
    col.b = texture2D(renderTex, coords + vec2(0.866, -0.5) * texel * fringe * blur).b;
    float highlight = max((dot(col, lumaWeights) - threshold) * gain, 0.0);
    return col * (1.0 + highlight * blur);
}

vec2 dither(vec2 coord)
{
    float x = clamp(fract(sin(dot(coord, vec2(12.9898, 78.233))) * 43758.5453), 0.0, 1.0) * 2.0 - 1.0;
    float y = clamp(fract(sin(dot(coord, vec2(12.9898, 78.233) * 2.0)) * 43758.5453), 0.0, 1.0) * 2.0 - 1.0;
    return vec2(x, y);
}

void main()
{
    vec2 texel = vec2(1.0 / renderTexWidth, 1.0 / renderTexHeight);
    vec4 centre = texture2D(renderTex, tc);
    float d = texture2D(depthTex, tc).r;
    float depth = -zfar * znear / (d * (zfar - znear) - zfar);

    float f = focalLength;
    float fd = focalDepth * 1000.0;
    float o = depth * 1000.0;
    float a = o * f / (o - f);
    float b = fd * f / (fd - f);
    float c = (fd - f) / (fd * fstop * CoC);
    float blur = clamp(abs(a - b) * c, 0.0, 1.0);

    vec2 noise = dither(tc) * namount * blur;
    float w = texel.x * blur * maxblur + noise.x;
    float h = texel.y * blur * maxblur + noise.y;

    vec3 col = centre.rgb;
    if (blur >= 0.05) {
        float s = 1.0;
        for (int i = 1; i <= rings; i++) {
            int ringsamples = i * samples;
            float weight = mix(1.0, float(i) / float(rings), bias);
            for (int j = 0; j < ringsamples; j++) {
                float angle = float(j) * PI * 2.0 / float(ringsamples);
                vec2 at = tc + vec2(cos(angle) * float(i) * w, sin(angle) * float(i) * h);
                col += fringed(at, blur, texel) * weight;
                s += weight;
            }
        }
        col /= s;
    }
    gl_FragColor = vec4(col, centre.a);
}
