#version 120
// The brightness mapped through three colours, cold to hot, mixed in by add.
uniform sampler2D texture;
uniform vec4 color0;
uniform vec4 color1;
uniform vec4 color2;
uniform float add;
varying vec2 tc;

void main()
{
    vec4 c = texture2D(texture, tc);
    float lum = (c.r + c.g + c.b) / 3.0;
    vec4 thermal = lum < 0.5 ? mix(color0, color1, lum / 0.5) : mix(color1, color2, (lum - 0.5) / 0.5);
    gl_FragColor = vec4(mix(c, thermal, add).rgb, c.a);
}
