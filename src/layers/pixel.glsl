#version 120
// Blocks of "size" (a fraction of the picture) read at their corner.
uniform sampler2D texture;
uniform float size;
varying vec2 tc;

void main()
{
    // At size 0 the layer publishes its input itself; this pass only has to
    // stay a number.
    gl_FragColor = size > 0.0 ? texture2D(texture, floor(tc / size) * size) : texture2D(texture, tc);
}
