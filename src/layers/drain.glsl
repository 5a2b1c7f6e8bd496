#version 120
// A logarithmic pull towards the centre (or push away from it) that weakens
// with distance.
uniform sampler2D texture;
uniform float strength;
uniform vec2 offset;
varying vec2 tc;

void main()
{
    vec2 uv = tc - offset;
    float l = length(uv);
    // The centre has no direction to pull in (and log(0) is no number): a
    // point closer than a hair's breadth stays where it is.
    if (l > 1e-4) uv -= 0.1 * strength * log(l) * uv / pow(l, 2.0);
    gl_FragColor = texture2D(texture, uv + offset);
}
