#version 120
// One of two inputs, chosen by an integer uniform.
uniform sampler2D base;
uniform sampler2D blend;
uniform int mode;
varying vec2 tc;

void main()
{
    gl_FragColor = mode == 1 ? texture2D(blend, tc) : texture2D(base, tc);
}
