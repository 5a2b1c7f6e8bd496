#version 120
// The size set once at Init and a level set by hand every frame.
uniform vec2 size;
uniform float level;
varying vec2 tc;

void main()
{
    gl_FragColor = vec4(size / 255.0, level, 1.0);
}
