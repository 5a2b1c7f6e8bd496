#version 120
// Scan lines torn sideways: rows past "fill" of each "pmul" band jump by
// "offset", every row wobbles by a sum of sines, and the colours split apart.
uniform sampler2D texture;
uniform float fill;
uniform float pmul;
uniform float offset;
uniform float amp;
uniform float freq;
uniform float sinOffset;
uniform float vertOffset;
uniform float coloring;
varying vec2 tc;

void main()
{
    vec2 uv = tc + vec2(0.0, vertOffset);
    float ho = fill < fract(pmul * (uv.t - 0.5)) ? offset : 0.0;
    float t = freq * (uv.t - 0.5 + sinOffset);
    ho += 0.25 * amp * (sin(t * 3.14) + 0.75 * sin(t * 6.0) + 0.5 * sin(t * 11.0));
    gl_FragColor = vec4(texture2D(texture, vec2(uv.s + ho, uv.t)).r,
                        texture2D(texture, vec2(uv.s + ho + 0.05 * coloring, uv.t)).g,
                        texture2D(texture, vec2(uv.s + ho + 0.1 * coloring, uv.t)).b,
                        texture2D(texture, uv).a);
}
