#version 120
// The colours tinted.
uniform sampler2D texture;
uniform vec3 color;
varying vec2 tc;

void main()
{
    vec4 c = texture2D(texture, tc);
    gl_FragColor = vec4(c.rgb * color, c.a);
}
