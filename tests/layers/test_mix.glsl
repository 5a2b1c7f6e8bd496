#version 120
// The input mixed towards its inverse, then tinted.
uniform sampler2D texture;
uniform float colorMix;
uniform vec4 tint;
varying vec2 tc;

void main()
{
    vec4 c = texture2D(texture, tc);
    gl_FragColor = vec4(mix(c.rgb, 1.0 - c.rgb, colorMix), c.a) * tint;
}
