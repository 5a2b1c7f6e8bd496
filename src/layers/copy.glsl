#version 120
// The input as it is.
uniform sampler2D texture;
varying vec2 tc;

void main()
{
    gl_FragColor = texture2D(texture, tc);
}
