#version 120
// Does not compile: a layer whose program fails.
void main()
{
    gl_FragColor = undeclared;
}
