#version 120
// A linear gradient from color1 to color2 across the image, turned by angle
// degrees about offset.
uniform vec3 color1;
uniform vec3 color2;
uniform float angle;
uniform vec2 offset;
varying vec2 tc;

void main()
{
    vec2 uv = tc - offset;
    float a = radians(90.0) - radians(angle) + atan(uv.y, uv.x);
    float len = length(uv);
    uv = vec2(cos(a) * len, sin(a) * len) + offset;
    gl_FragColor = mix(vec4(color1, 1.0), vec4(color2, 1.0), smoothstep(0.0, 1.0, uv.x));
}
