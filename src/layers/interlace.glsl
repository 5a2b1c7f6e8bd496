#version 120
// Bands of "size" rows tinted by color every "mody" rows, counted from the
// bottom row of the framebuffer.
uniform sampler2D texture;
uniform float mody;
uniform float size;
uniform vec4 color;
varying vec2 tc;

void main()
{
    vec4 c = texture2D(texture, tc);
    // A period below one row (only a document can ask for it) tints every row.
    if (mod(gl_FragCoord.y, max(mody, 1.0)) < size) c *= color;
    gl_FragColor = c;
}
