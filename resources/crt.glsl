#version 120
// A picture tube: the border curved away to black, a vignette, rolling scan
// lines and an aperture grille. The image itself is read straight; the curve
// only shapes the border and the vignette.
varying vec2 tc;
vertex:
void main()
{
    tc = 0.5 * (1.0 + gl_Vertex.xy);
    gl_Position = gl_Vertex;
}
fragment:
uniform sampler2D texture;
uniform float time;

void main()
{
    vec4 c = texture2D(texture, tc);
    vec2 u = tc * 2.0 - 1.0;
    vec2 o = vec2(abs(u.y) / 6.0, abs(u.x) / 4.0);
    u = u + u * o * o;
    vec2 crt = u * 0.5 + 0.5;

    vec3 colour = vec3(0.0);
    // Outside the curved screen the vignette's power has no meaning: black.
    if (crt.x >= 0.0 && crt.x <= 1.0 && crt.y >= 0.0 && crt.y <= 1.0) {
        float v = crt.x * crt.y * (1.0 - crt.x) * (1.0 - crt.y);
        colour = c.rgb * clamp(pow(16.0 * v, 0.3), 0.0, 1.0);
    }
    float scan = clamp(0.95 + 0.05 * cos(3.14 * (tc.y + 0.008 * time) * 240.0), 0.0, 1.0);
    float grille = 0.85 + 0.15 * clamp(1.5 * cos(3.14 * tc.x * 640.0), 0.0, 1.0);
    gl_FragColor = vec4(colour * scan * grille * 1.2, c.a);
}
