#version 110
// The full-screen quad for the depth and toon passes: tc runs from (0, 0) at
// the bottom left to (1, 1) at the top right.
varying vec2 tc;

void main()
{
    tc = 0.5 * (1.0 + gl_Vertex.xy);
    gl_Position = gl_Vertex;
}
