#version 120
// A radial gradient from color1 at offset to color2 at distance 1 / size;
// beyond that the mix runs on past color2.
uniform vec3 color1;
uniform vec3 color2;
uniform float size;
uniform vec2 offset;
varying vec2 tc;

void main()
{
    float d = distance(tc, offset) * size;
    gl_FragColor = mix(vec4(color1, 1.0), vec4(color2, 1.0), d);
}
