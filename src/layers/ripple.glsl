#version 120
// Rings of a sine wave around offset, shaded as if lit from the upper left.
uniform sampler2D texture;
uniform float amp;
uniform float freq;
uniform float phase;
uniform float shadow;
uniform vec2 offset;
varying vec2 tc;

void main()
{
    vec2 uv = tc - offset;
    float l = length(uv);
    // The centre has no direction to move in: a point closer than a hair's
    // breadth keeps its texel.
    if (l <= 1e-4) {
        gl_FragColor = texture2D(texture, tc);
        return;
    }
    vec2 dir = uv / l;
    uv -= 0.1 * amp * dir * sin((1.0 + freq) * 10.0 * (l + phase));
    float w = 0.5 * amp * cos((1.0 + freq) * 10.0 * (length(uv) + phase));
    w *= shadow * dot(dir, vec2(-0.7, 0.7));
    gl_FragColor = texture2D(texture, uv + offset) * (1.0 + w);
}
