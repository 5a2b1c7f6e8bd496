#version 120
// The image as it is; tc comes from the vertex positions, so a half of the
// screen shows the half of the image that lies under it.
uniform sampler2D texture;
varying vec2 tc;

void main()
{
    gl_FragColor = texture2D(texture, tc);
}
