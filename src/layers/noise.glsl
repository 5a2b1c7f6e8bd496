#version 120
// Film grain: the same value in every channel, alpha included.
uniform float time;
uniform float strength;
varying vec2 tc;

void main()
{
    float x = (tc.x + 4.0) * (tc.y + 4.0) * time;
    float grain = 1.0 - (mod((mod(x, 13.0) + 1.0) * (mod(x, 123.0) + 1.0), 0.01) - 0.005) * strength;
    gl_FragColor = vec4(grain);
}
