#version 120
// A cartoon: hue, saturation and value each moved up to the next of a few
// levels, and black lines where the neighbourhood's intensity changes by
// "size" or more.
uniform sampler2D texture;
uniform float width;
uniform float height;
uniform float size = 0.3;
varying vec2 tc;

const float hueLevels[7] = float[7](0.0, 80.0, 160.0, 240.0, 320.0, 360.0, 360.0);
const float saturationLevels[7] = float[7](0.0, 0.15, 0.3, 0.45, 0.6, 0.8, 1.0);
const float valueLevels[7] = float[7](0.0, 0.3, 0.6, 1.0, 1.0, 1.0, 1.0);

// Hexcone HSV, hue in degrees [0, 360). Black and greys have no hue: -1.
vec3 toHsv(vec3 c)
{
    float maximum = max(c.r, max(c.g, c.b));
    float chroma = maximum - min(c.r, min(c.g, c.b));
    vec3 hsv = vec3(-1.0, 0.0, maximum);
    if (maximum > 0.0) hsv.y = chroma / maximum;
    if (chroma > 0.0) {
        float h;
        if (c.r == maximum)
            h = (c.g - c.b) / chroma;
        else if (c.g == maximum)
            h = 2.0 + (c.b - c.r) / chroma;
        else
            h = 4.0 + (c.r - c.g) / chroma;
        hsv.x = h < 0.0 ? h * 60.0 + 360.0 : h * 60.0;
    }
    return hsv;
}

vec3 toRgb(vec3 hsv)
{
    float v = hsv.z;
    if (hsv.y <= 0.0) return vec3(v);
    float h = mod(hsv.x, 360.0) / 60.0;
    float i = floor(h);
    float f = h - i;
    float p = v * (1.0 - hsv.y);
    float q = v * (1.0 - hsv.y * f);
    float t = v * (1.0 - hsv.y * (1.0 - f));
    if (i < 1.0) return vec3(v, t, p);
    if (i < 2.0) return vec3(q, v, p);
    if (i < 3.0) return vec3(p, v, t);
    if (i < 4.0) return vec3(p, q, v);
    if (i < 5.0) return vec3(t, p, v);
    return vec3(v, p, q);
}

// The upper end of the first interval between consecutive levels that holds
// x, both ends inclusive; outside them all (the hue of black and of greys),
// none. A component on a level may come out of the division a hair above it
// (hue 80 of (188, 228, 108) is 80.000004): within a hundred-thousandth of
// the scale it counts as on the level. No 8-bit colour lies that close to a
// level without being on it.
float level(float x, float levels[7], int count, float none)
{
    float hair = levels[6] * 1e-5;
    for (int i = 1; i < 7; i++) {
        if (i >= count) break;
        if (x >= levels[i - 1] && x <= levels[i] + hair) return levels[i];
    }
    return none;
}

float intensity(vec2 at)
{
    vec3 c = texture2D(texture, at).rgb;
    return (c.r + c.g + c.b) / 3.0;
}

void main()
{
    vec4 c = texture2D(texture, tc);
    vec3 hsv = toHsv(c.rgb);
    // An achromatic pixel keeps hue 0 (red) rather than an undefined one.
    hsv = vec3(level(hsv.x, hueLevels, 6, 0.0), level(hsv.y, saturationLevels, 7, saturationLevels[1]),
               level(hsv.z, valueLevels, 4, valueLevels[1]));

    float p[9];
    for (int i = -1; i <= 1; i++)
        for (int j = -1; j <= 1; j++)
            p[(i + 1) * 3 + j + 1] = intensity(tc + vec2(float(i) / width, float(j) / height));
    float delta = (abs(p[1] - p[7]) + abs(p[5] - p[3]) + abs(p[0] - p[8]) + abs(p[2] - p[6])) / 4.0;
    float edge = clamp(5.5 * delta, 0.0, 1.0);

    gl_FragColor = edge >= size ? vec4(0.0, 0.0, 0.0, c.a) : vec4(toRgb(hsv), c.a);
}
