#version 120
// Two colours only: nearColor where every channel is within "error" of it,
// farColor elsewhere; the input's alpha.
uniform sampler2D texture;
uniform vec4 nearColor;
uniform vec4 farColor;
uniform float error;
varying vec2 tc;

void main()
{
    vec4 c = texture2D(texture, tc);
    vec3 d = abs(c.rgb - nearColor.rgb);
    vec4 o = d.r < error && d.g < error && d.b < error ? nearColor : farColor;
    gl_FragColor = vec4(o.rgb, c.a);
}
