varying vec2 tc;
vertex:
void main()
{
    tc = 0.5 * (1.0 + gl_Vertex.xy);
    gl_Position = gl_Vertex;
}
fragment:
uniform sampler2D texture;
void main()
{
    gl_FragColor = texture2D(texture, tc);
}
