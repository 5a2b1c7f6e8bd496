#version 120
// The colours mixed towards their inverse; alpha kept.
uniform sampler2D texture;
uniform float colorMix;
varying vec2 tc;

void main()
{
    vec4 c = texture2D(texture, tc);
    gl_FragColor = vec4(mix(c.rgb, 1.0 - c.rgb, colorMix), c.a);
}
