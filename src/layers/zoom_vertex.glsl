#version 120
// The quad's own texture coordinates, so the layer chooses what it shows.
varying vec2 tc;

void main()
{
    tc = gl_MultiTexCoord0.xy;
    gl_Position = gl_Vertex;
}
