#version 120
// Rotate and fold the plane about offset once for every whole step below
// size, then mirror the doubled coordinates.
uniform sampler2D texture;
uniform float angle;
uniform float size;
uniform vec2 offset;
varying vec2 tc;

// A triangle wave folding any coordinate into 0..1.
vec2 mirror(vec2 x)
{
    return abs(fract(x / 2.0) - 0.5) * 2.0;
}

void main()
{
    vec2 uv = tc - offset;
    float a = angle * 3.14 / 180.0;
    // Animation can take size past its range: ten is as far as it folds.
    for (int i = 1; i < 10; i++) {
        if (float(i) >= size) break;
        uv = vec2(sin(a) * uv.y - cos(a) * uv.x, sin(a) * uv.x + cos(a) * uv.y);
        uv = mirror(uv);
        a = (a + float(i)) / float(i);
    }
    gl_FragColor = texture2D(texture, mirror(uv * 2.0));
}
