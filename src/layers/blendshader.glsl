#version 120
// Twenty-five ways of laying "blend" over "base", chosen by mode, faded in
// by opacity. A mode outside the list shows the base.
uniform sampler2D baseTexture;
uniform sampler2D blendTexture;
uniform int mode;
uniform float opacity;
varying vec2 tc;

float Overlay(float b, float l) { return b < 0.5 ? 2.0 * b * l : 1.0 - 2.0 * (1.0 - b) * (1.0 - l); }
float Dodge(float b, float l) { return l == 1.0 ? l : min(b / (1.0 - l), 1.0); }
float Burn(float b, float l) { return l == 0.0 ? l : max(1.0 - (1.0 - b) / l, 0.0); }
float VividLight(float b, float l) { return l < 0.5 ? Burn(b, 2.0 * l) : Dodge(b, 2.0 * (l - 0.5)); }
float Reflect(float b, float l) { return l == 1.0 ? l : min(b * b / (1.0 - l), 1.0); }

float Blend(float b, float l)
{
    if (mode == 1) return b * l;                                  // Multiply
    else if (mode == 2) return (b + l) / 2.0;                     // Average
    else if (mode == 3) return min(b + l, 1.0);                   // Add
    else if (mode == 4) return max(b + l - 1.0, 0.0);             // Subtract
    else if (mode == 5) return 1.0 - (1.0 - l) * (1.0 - b);       // Screen
    else if (mode == 6) return min(l, b);                         // Darken
    else if (mode == 7) return max(l, b);                         // Lighten
    else if (mode == 8) return abs(b - l);                        // Difference
    else if (mode == 9) return 1.0 - abs(1.0 - b - l);            // Negation
    else if (mode == 10) return b + l - 2.0 * b * l;              // Exclusion
    else if (mode == 11) return Overlay(b, l);                    // Overlay
    else if (mode == 12) return Overlay(l, b);                    // HardLight
    else if (mode == 13)                                          // SoftLight
        return l < 0.5 ? 2.0 * b * l + b * b * (1.0 - 2.0 * l) : sqrt(b) * (2.0 * l - 1.0) + 2.0 * b * (1.0 - l);
    else if (mode == 14) return Dodge(b, l);                      // Dodge
    else if (mode == 15) return Burn(b, l);                       // Burn
    else if (mode == 16)                                          // LinearLight
        return l < 0.5 ? max(b + 2.0 * l - 1.0, 0.0) : min(b + 2.0 * (l - 0.5), 1.0);
    else if (mode == 17) return VividLight(b, l);                 // VividLight
    else if (mode == 18)                                          // PinLight
        return l < 0.5 ? min(2.0 * l, b) : max(2.0 * (l - 0.5), b);
    else if (mode == 19) return VividLight(b, l) < 0.5 ? 0.0 : 1.0;  // HardMix
    else if (mode == 20) return Reflect(b, l);                    // Reflect
    else if (mode == 21) return Reflect(l, b);                    // Glow
    else if (mode == 22) return min(b, l) - max(b, l) + 1.0;      // Phoenix
    else if (mode == 23) return min(b + l, 1.0);                  // LinearDodge
    else if (mode == 24) return max(b + l - 1.0, 0.0);            // LinearBurn
    return b;                                                     // None, and anything else
}

void main()
{
    vec4 base = texture2D(baseTexture, tc);
    vec3 l = texture2D(blendTexture, tc).rgb;
    vec3 result = vec3(Blend(base.r, l.r), Blend(base.g, l.g), Blend(base.b, l.b));
    gl_FragColor = vec4(result * opacity + base.rgb * (1.0 - opacity), base.a);
}
